// KUV Studio's pixel readout: under the pointer, and at each pinned point, the position and the
// values before and after of R, G, B and H, S, V as kuv-studio reads them with kuv's own
// pipeline and conversion; the page only shows them. One request at a time: while it runs only
// the newest point waits (the browser sends a pointer's moves once a frame at most).
'use strict';

const kuvReadout = (() => {
  const PINS = 8;  // pinned points at most; the server reads more at once

  // The six values of a reading, R, G, B, H, S, V; dashes for one not read.
  const CHANNELS = ['r', 'g', 'b', 'h', 's', 'v'];
  function readingCells(reading) {
    return CHANNELS.map((key) => (reading ? String(reading[key]) : '–'));
  }
  // The points a request reads: the one under the pointer first, then the pins.
  function pointsOf(under, pins) {
    return (under ? [under] : []).concat(pins).map((point) => [point.x, point.y]);
  }

  // ---- The document's side.
  const $ = (id) => document.getElementById(id);
  let page = null;
  let under = null;       // the picture point under the pointer, or null
  let pins = [];          // the pinned points, {x, y}, in the order pinned
  let answer = null;      // the last answer read, and the request it answers
  let inFlight = false;
  let wanted = false;     // a newer request waits
  let settled = true;     // no request waits or runs

  function ask() {
    wanted = true;
    settled = false;
    if (!inFlight) {
      send();
    }
  }

  async function send() {
    if (inFlight || !wanted) {
      return;
    }
    wanted = false;
    if (!page.studio || !page.studio.picture || (!under && !pins.length)) {
      answer = null;
      show();
      settled = !wanted;
      return;
    }
    inFlight = true;
    const asked = { under, pins: pins.slice(), settings: JSON.stringify(page.settings) };
    const curves = kuvCurves.inUseNow();  // the curves drawn and not yet saved, as a render has them
    try {
      const response = await page.call('/api/readout', {
        settings: page.settings, points: pointsOf(asked.under, asked.pins), ...(curves ? { curves } : {}),
      });
      answer = { asked, read: await response.json() };
    } catch (error) {
      answer = { asked, error: error.message };
    } finally {
      inFlight = false;
    }
    show();
    if (wanted) {
      send();
    } else {
      settled = true;
    }
  }

  function row(label, point, reading, pin) {
    const tr = document.createElement('tr');
    const cells = [label, point ? point.x : '', point ? point.y : '', ...readingCells(reading && reading.before),
      ...readingCells(reading && reading.after)];
    cells.forEach((text, at) => {
      const td = document.createElement(at ? 'td' : 'th');
      td.textContent = text;
      td.className = at === 3 || at === 9 ? 'first' : '';
      if (!at) {
        td.scope = 'row';
      }
      tr.append(td);
    });
    const td = document.createElement('td');
    if (pin !== undefined) {
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = '×';
      remove.setAttribute('aria-label', 'Unpin ' + point.x + ', ' + point.y);
      remove.addEventListener('click', () => {
        pins.splice(pin, 1);
        ask();
        show();
      });
      td.append(remove);
    }
    tr.append(td);
    return tr;
  }

  // The table as the last answer read it: the pointer's row shows the point last read under
  // it, so that it does not flicker while the pointer moves; a pin not yet read shows dashes.
  function show() {
    const body = $('readout-rows');
    body.innerHTML = '';
    const read = answer && answer.read ? answer.read.points : [];
    const readingOf = (point) => read.find((reading) => reading.x === point.x && reading.y === point.y) || null;
    const last = answer && answer.asked.under;
    if (under) {
      body.append(row('pointer', last || under, last ? readingOf(last) : null));
    }
    pins.forEach((point, at) => body.append(row(String(at + 1), point, readingOf(point), at)));
    const note = $('readout-note');
    if (answer && answer.error) {
      note.textContent = 'Not read: ' + answer.error;
    } else if (answer && answer.read && answer.read.refused) {
      note.textContent = 'After not read: kuv refuses these settings';
    } else {
      note.textContent = '';
    }
    // Shown while there is something to read: over a small window it would hide the picture.
    $('readout').hidden = !under && !pins.length && !note.textContent;
    place();
  }

  // The pins' marks over both pictures, where their pixels lie (the canvases are not touched).
  function place() {
    const picture = page && page.studio && page.studio.picture;
    if (!page) {
      return;
    }
    for (const side of ['before', 'after']) {
      const figure = $(side + '-side');
      for (const old of figure.querySelectorAll('.pin')) {
        old.remove();
      }
      const canvas = $(side);
      if (!picture || !canvas.offsetWidth) {
        continue;
      }
      pins.forEach((point, at) => {
        const mark = document.createElement('span');
        mark.className = 'pin';
        mark.textContent = String(at + 1);
        mark.style.left = canvas.offsetLeft + ((point.x + 0.5) / picture.width) * canvas.offsetWidth + 'px';
        mark.style.top = canvas.offsetTop + ((point.y + 0.5) / picture.height) * canvas.offsetHeight + 'px';
        figure.append(mark);
      });
    }
  }

  // The readout moves to the other side of the picture when the pointer comes near it.
  function keepClear(event) {
    if ($('readout').hidden) {
      return;
    }
    const box = $('readout').getBoundingClientRect();
    const stage = $('stage').getBoundingClientRect();
    const top = $('readout').classList.contains('top');
    if (event.clientY > (top ? stage.top + box.height + 24 : box.top - 24) === !top) {
      $('readout').classList.toggle('top', !top);
    }
  }

  function pointerAt(event) {
    keepClear(event);
    const point = kuvView.pictureAtClient({ x: event.clientX, y: event.clientY });
    if ((point && under && point.x === under.x && point.y === under.y) || (!point && !under)) {
      return;
    }
    under = point;
    ask();
  }

  function pin(point) {
    if (!point || pins.some((p) => p.x === point.x && p.y === point.y)) {
      return;
    }
    pins.push(point);
    if (pins.length > PINS) {
      pins.shift();
    }
    ask();
    show();
  }

  // Wires the readout to `thePage` (its `studio`, `settings` and `call`).
  function build(thePage) {
    page = thePage;
    const pair = $('pair');
    pair.addEventListener('pointermove', pointerAt);
    pair.addEventListener('pointerleave', () => {
      if (under) {
        under = null;
        ask();
      }
    });
    // On the viewport: a press there at a zoom captures the pointer for panning, and the click
    // that ends it comes to the viewport.
    $('viewport').addEventListener('click', (event) => {
      if (event.target !== $('divider') && !$('divider').contains(event.target) && !kuvView.dragged()) {
        pin(kuvView.pictureAtClient({ x: event.clientX, y: event.clientY }));
      }
    });
    // P pins the point under the pointer, as a click does; without a pointer (from the
    // keyboard) the one in the middle of the window.
    document.addEventListener('keydown', (event) => {
      if (!kuvPage.keepsKeys(event.target) && !event.ctrlKey && !event.metaKey && !event.altKey && event.key.toLowerCase() === 'p') {
        const box = $('viewport').getBoundingClientRect();
        const middle = { x: box.left + $('viewport').clientWidth / 2, y: box.top + $('viewport').clientHeight / 2 };
        event.preventDefault();
        pin(under || kuvView.pictureAtClient(middle));
      }
    });
    $('readout-clear').addEventListener('click', () => {
      pins = [];
      ask();
      show();
    });
    show();
  }

  // The settings changed: the pins (and the pointer's point) are read again.
  function reread() {
    if (page && (under || pins.length)) {
      ask();
    }
  }
  // Another picture: no pin of the last one stays.
  function clear() {
    pins = [];
    under = null;
    answer = null;
    if (page) {
      show();
    }
  }

  return {
    readingCells, pointsOf,
    build, reread, clear, place,
    settled: () => settled && !inFlight && !wanted,
    pins: () => pins.slice(),
    // The last answer, and the settings it was read with.
    answer: () => answer && answer.read && { read: answer.read, settings: JSON.parse(answer.asked.settings) },
  };
})();

if (typeof module === 'object') {
  module.exports = kuvReadout;
}
