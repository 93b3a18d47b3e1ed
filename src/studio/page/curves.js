// KUV Studio's curves you draw: points on the R, G, B (the -t table) and H, S, V (the -u table)
// curves, sent to kuv-studio, which turns them into the table's 256 levels and renders the
// picture as kuv would with that table file; "Save curve" writes the file. The page never works
// out a level itself: it draws the levels the server sends.
'use strict';

const kuvCurves = (() => {
  const TABLES = { t: ['r', 'g', 'b'], u: ['h', 's', 'v'] };
  const DEFAULT_NAMES = { t: 'rgbcurve', u: 'hsvcurve' };
  const STRAIGHT = [[0, 0], [255, 255]];
  const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

  function optionOf(channel) {
    return TABLES.t.includes(channel) ? 't' : 'u';
  }

  // A drawn table: its name (the option's value) and the points of its three curves.
  function newTable(option, name) {
    return { name, points: Object.fromEntries(TABLES[option].map((key) => [key, STRAIGHT.map((p) => p.slice())])) };
  }

  // The drawn tables that the settings use: those whose name is their option's value. The
  // request's "curves": {t: {name, r, g, b}, u: {name, h, s, v}}; null when none is used.
  function inUse(settings, drawn) {
    const curves = {};
    for (const option of Object.keys(TABLES)) {
      const table = drawn[option];
      if (table && table.name !== '' && settings[option] === table.name) {
        curves[option] = { name: table.name, ...table.points };
      }
    }
    return Object.keys(curves).length ? curves : null;
  }

  // The points with one at `input` (its output replaced when one is there); the index it has.
  function addPoint(points, input, output) {
    const at = clamp(Math.round(input), 0, 255);
    const level = clamp(Math.round(output), 0, 255);
    const kept = points.filter(([x]) => x !== at);
    kept.push([at, level]);
    kept.sort((a, b) => a[0] - b[0]);
    return { points: kept, index: kept.findIndex(([x]) => x === at) };
  }

  // The points with point `index` moved as near to (input, output) as it may go: between its
  // neighbours' inputs, and 0..255.
  function movePoint(points, index, input, output) {
    const low = index > 0 ? points[index - 1][0] + 1 : 0;
    const high = index < points.length - 1 ? points[index + 1][0] - 1 : 255;
    const moved = points.map((p) => p.slice());
    moved[index] = [clamp(Math.round(input), low, high), clamp(Math.round(output), 0, 255)];
    return moved;
  }

  // The points without point `index`; a curve keeps two at least.
  function removePoint(points, index) {
    return points.length > 2 ? points.filter((_, at) => at !== index) : points;
  }

  // The index of the point within `radius` levels of (input, output), nearest first; -1 for none.
  function pointNear(points, input, output, radius) {
    let best = -1;
    let bestDistance = radius * radius;
    points.forEach(([x, y], at) => {
      const distance = (x - input) ** 2 + (y - output) ** 2;
      if (distance <= bestDistance) {
        best = at;
        bestDistance = distance;
      }
    });
    return best;
  }

  // What the editor says of the drawn table of `option`, from a render's "drawn" list.
  function stateText(state, option) {
    if (!state) {
      return '';
    }
    const word = '-' + option + state.file.replace(/\.tbl$/i, '');
    return state.saved ? state.file + ' holds this curve: ' + word + ' reads it'
      : 'Not saved yet: ' + word + ' reads ' + state.file + ' only once Save curve writes it';
  }

  const pure = { TABLES, STRAIGHT, optionOf, newTable, inUse, addPoint, movePoint, removePoint, pointNear, stateText };
  if (typeof document !== 'object') {
    return pure;
  }

  // ---- The editor in the page.
  const $ = (id) => document.getElementById(id);
  const SIDE = 256;  // CSS pixels: one a level
  const COLOURS = { r: '#e05050', g: '#50c050', b: '#6080ff', h: '#c8c8c8', s: '#c8c8c8', v: '#ffffff' };
  const NAMES = { r: 'Red', g: 'Green', b: 'Blue', h: 'Hue', s: 'Saturation', v: 'Value' };
  let page = null;
  let channel = 'r';
  let meta = null;  // the newest render's meta
  const names = { ...DEFAULT_NAMES };
  let dragging = -1;

  // The drawn table of `option` while the settings use it. One they no longer use is kept
  // until a new drawing starts, so that an undo and a redo of the option bring it back.
  function tableOf(option) {
    const table = page.drawn[option];
    return table && page.settings[option] === table.name ? table : null;
  }
  function pointsOf(key) {
    const table = tableOf(optionOf(key));
    return table ? table.points[key] : STRAIGHT;
  }

  // A change of the points of the current channel: the table is drawn from now on, and named
  // by its option.
  function setPoints(points) {
    const option = optionOf(channel);
    let table = tableOf(option);
    if (!table) {
      table = page.drawn[option] = newTable(option, names[option] || DEFAULT_NAMES[option]);
      page.settings[option] = table.name;
      kuvControls.reset();
    }
    table.points[channel] = points;
    told = '';
    show();
    page.changed();
  }

  function drawnState(option) {
    return ((meta && meta.drawn) || []).find((state) => state.option === option);
  }

  function drawPlot() {
    const canvas = $('curve-canvas');
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== SIDE * ratio) {
      canvas.width = canvas.height = SIDE * ratio;
    }
    const context = canvas.getContext('2d');
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, SIDE, SIDE);
    context.strokeStyle = '#3c3c3c';
    for (let at = 64; at < 256; at += 64) {
      context.beginPath();
      context.moveTo(at + 0.5, 0);
      context.lineTo(at + 0.5, SIDE);
      context.moveTo(0, at + 0.5);
      context.lineTo(SIDE, at + 0.5);
      context.stroke();
    }
    const line = (levels, dash) => {
      context.setLineDash(dash);
      context.beginPath();
      levels.forEach((level, input) => {
        const x = input + 0.5;
        const y = 255.5 - level;
        input === 0 ? context.moveTo(x, y) : context.lineTo(x, y);
      });
      context.stroke();
      context.setLineDash([]);
    };
    context.strokeStyle = '#5a5a5a';
    line([...Array(256).keys()], [3, 3]);
    const option = optionOf(channel);
    const state = tableOf(option) && drawnState(option);
    const index = TABLES[option].indexOf(channel);
    // The table kuv uses, after the corrections (-a -b -g -q) have acted on the drawn levels.
    if (meta && meta.curves && meta.curves[channel]) {
      context.strokeStyle = '#9a9a9a';
      line(meta.curves[channel], [1, 2]);
    }
    if (state) {
      context.strokeStyle = COLOURS[channel];
      context.lineWidth = 2;
      line(state.levels[index], []);
      context.lineWidth = 1;
    }
  }

  // The handles are kept while the points move, so that the focused one stays focused.
  function placeHandles() {
    const pad = $('curve-pad');
    const points = pointsOf(channel);
    const handles = [...pad.querySelectorAll('.curve-point')];
    for (const extra of handles.splice(points.length)) {
      extra.remove();
    }
    while (handles.length < points.length) {
      const handle = document.createElement('button');
      handle.type = 'button';
      handle.className = 'curve-point';
      handle.setAttribute('role', 'slider');
      handle.setAttribute('aria-valuemin', '0');
      handle.setAttribute('aria-valuemax', '255');
      pad.append(handle);
      handles.push(handle);
    }
    points.forEach(([input, output], at) => {
      const handle = handles[at];
      handle.setAttribute('aria-label', NAMES[channel] + ' curve point ' + (at + 1) + ' of ' + points.length);
      handle.setAttribute('aria-valuenow', String(output));
      handle.setAttribute('aria-valuetext', 'input ' + input + ', output ' + output);
      handle.title = 'input ' + input + ' → output ' + output + ' (arrow keys move it, Delete removes it)';
      handle.dataset.index = String(at);
      handle.style.left = input + 0.5 + 'px';
      handle.style.top = 255.5 - output + 'px';
      handle.style.borderColor = COLOURS[channel];
    });
  }

  function show() {
    const option = optionOf(channel);
    for (const key of [...TABLES.t, ...TABLES.u]) {
      $('curve-' + key).setAttribute('aria-pressed', String(key === channel));
    }
    placeHandles();
    drawPlot();
    const table = tableOf(option);
    if (document.activeElement !== $('curve-name')) {  // never under the person's typing
      $('curve-name').value = table ? table.name : names[option];
    }
    $('curve-option').textContent = '-' + option;
    const other = page.settings[option];
    $('curve-state').textContent = told || table ? told || stateText(drawnState(option), option)
      : other ? 'Drawing replaces the -' + option + ' table ' + other + ' with this curve'
        : 'Drag on the curve to draw it; kuv then reads it as -' + option + names[option];
  }

  // The level under a pointer event on the pad.
  function levelAt(event) {
    const box = $('curve-canvas').getBoundingClientRect();
    return [(event.clientX - box.left) * 256 / box.width - 0.5, 255.5 - (event.clientY - box.top) * 256 / box.height];
  }

  function wirePad() {
    const pad = $('curve-pad');
    pad.addEventListener('pointerdown', (event) => {
      const [input, output] = levelAt(event);
      const points = pointsOf(channel);
      let at = event.target.classList.contains('curve-point') ? Number(event.target.dataset.index)
        : pointNear(points, input, output, 6);
      if (at < 0) {
        const added = addPoint(points, input, output);
        setPoints(added.points);
        at = added.index;
      }
      dragging = at;
      pad.setPointerCapture(event.pointerId);
      const handle = pad.querySelector('[data-index="' + at + '"]');
      if (handle) {
        handle.focus();
      }
      event.preventDefault();
    });
    pad.addEventListener('pointermove', (event) => {
      if (dragging >= 0) {
        const [input, output] = levelAt(event);
        setPoints(movePoint(pointsOf(channel), dragging, input, output));
      }
    });
    const stop = () => { dragging = -1; };
    pad.addEventListener('pointerup', stop);
    pad.addEventListener('pointercancel', stop);
    pad.addEventListener('dblclick', (event) => {
      if (event.target.classList.contains('curve-point')) {
        setPoints(removePoint(pointsOf(channel), Number(event.target.dataset.index)));
        $('curve-pad').focus();
      }
    });
    pad.addEventListener('keydown', (event) => {
      if (!event.target.classList.contains('curve-point')) {
        return;
      }
      const at = Number(event.target.dataset.index);
      const points = pointsOf(channel);
      const step = event.shiftKey ? 10 : 1;
      const move = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] }[event.key];
      if (move) {
        event.preventDefault();
        event.stopPropagation();
        setPoints(movePoint(points, at, points[at][0] + move[0], points[at][1] + move[1]));
      } else if (event.key === 'Delete' || event.key === 'Backspace') {
        event.preventDefault();
        setPoints(removePoint(points, at));
        const next = $('curve-pad').querySelector('[data-index="' + Math.max(0, at - 1) + '"]');
        if (next) {
          next.focus();
        }
      }
    });
  }

  // The widest gap between two points gets a point on the line between them.
  function addByKey() {
    const points = pointsOf(channel);
    let widest = 0;
    for (let at = 1; at < points.length - 1; at++) {
      if (points[at + 1][0] - points[at][0] > points[widest + 1][0] - points[widest][0]) {
        widest = at;
      }
    }
    const [[x0, y0], [x1, y1]] = [points[widest], points[widest + 1]];
    if (x1 - x0 < 2) {
      return;
    }
    const added = addPoint(points, (x0 + x1) / 2, (y0 + y1) / 2);
    setPoints(added.points);
    const handle = $('curve-pad').querySelector('[data-index="' + added.index + '"]');
    if (handle) {
      handle.focus();
    }
  }

  // A save's answer, kept in view below the plot. One that nothing was saved stays until the
  // curve, its name or the channel changes: a render that ends after it does not hide it.
  let told = '';
  function tell(text, stays) {
    told = stays ? text : '';
    $('curve-state').textContent = text;
    $('curve-state').scrollIntoView({ block: 'nearest' });
  }

  async function save(event) {
    event.preventDefault();
    const option = optionOf(channel);
    const table = tableOf(option);
    if (!table) {
      tell('Draw a curve first: the -' + option + ' curves are straight', true);
      return;
    }
    const body = { curves: { [option]: { name: table.name, ...table.points } }, settings: page.settings };
    try {
      let saved = await (await page.call('/api/curve', body)).json();
      if (saved.confirm) {
        if (!(await page.askToReplace(saved.confirm, 'Save curve'))) {
          tell('Not saved: ' + saved.confirm[0].file + ' is kept', true);
          return;
        }
        saved = await (await page.call('/api/curve', { ...body, replace: saved.confirm.map((file) => file.file) })).json();
        if (saved.confirm) {
          tell('Not saved: the file changed meanwhile', true);
          return;
        }
      }
      tell((saved.replaced ? 'Replaced ' : 'Saved ') + saved.file);
      // The table controls list the new file.
      page.studio.support = (await (await page.call('/api/state')).json()).support;
      kuvControls.reset();
      page.changed();
    } catch (error) {
      tell('Not saved: ' + error.message, true);
    }
  }

  function rename() {
    const option = optionOf(channel);
    const name = $('curve-name').value.trim();
    if (name === names[option] && (!tableOf(option) || tableOf(option).name === name)) {
      return;
    }
    names[option] = name;
    told = '';
    const table = tableOf(option);
    if (table && name !== '') {
      table.name = name;
      page.settings[option] = name;
      kuvControls.reset();
      page.changed();
    }
  }

  function build(shared) {
    page = shared;
    page.drawn = { t: null, u: null };
    const holder = $('curve-editor');
    holder.innerHTML = `
      <summary>Curves you draw <span class="opt">-t -u</span></summary>
      <div class="buttons curve-channels" role="group" aria-label="Curve to draw"></div>
      <div id="curve-pad" role="group" aria-label="Curve: click adds a point, drag moves it, double-click or Delete removes it, arrow keys move the focused point">
        <canvas id="curve-canvas" aria-hidden="true"></canvas>
      </div>
      <div class="curve-row">
        <button type="button" id="curve-add" title="A point in the widest gap, on the curve">Add point</button>
        <button type="button" id="curve-straight" title="This channel's curve straight again">Straight</button>
      </div>
      <form id="curve-form" class="curve-row">
        <label for="curve-name">Save as <span class="opt" id="curve-option">-t</span></label>
        <input id="curve-name" type="text" size="10" autocomplete="off" spellcheck="false">
        <button type="submit" id="curve-save">Save curve</button>
      </form>
      <p id="curve-state" class="hint" role="status" aria-live="polite" aria-label="Drawn curve's file"></p>`;
    const channels = holder.querySelector('.curve-channels');
    for (const key of [...TABLES.t, ...TABLES.u]) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'curve-' + key;
      button.textContent = key.toUpperCase();
      button.title = NAMES[key] + ' curve (-' + optionOf(key) + ' table)';
      button.setAttribute('aria-label', NAMES[key] + ' curve');
      button.addEventListener('click', () => {
        channel = key;
        told = '';
        show();
      });
      channels.append(button);
    }
    wirePad();
    $('curve-add').addEventListener('click', addByKey);
    $('curve-straight').addEventListener('click', () => setPoints(STRAIGHT.map((p) => p.slice())));
    $('curve-name').addEventListener('change', rename);
    $('curve-form').addEventListener('submit', (event) => {
      rename();
      save(event);
    });
    show();
  }

  // The render's answer: the levels drawn and whether their file holds them.
  function showMeta(rendered) {
    meta = rendered;
    show();
  }

  // What keeps a drawn table that is not saved out of a file written now, or ''.
  function unsavedText() {
    for (const option of Object.keys(TABLES)) {
      const state = tableOf(option) && drawnState(option);
      if (state && !state.saved) {
        return 'save the curve first: ' + state.file + ' does not hold it yet';
      }
    }
    return '';
  }

  return { ...pure, build, showMeta, unsavedText, inUseNow: () => inUse(page.settings, page.drawn) };
})();

if (typeof module === 'object') {
  module.exports = kuvCurves;
}
