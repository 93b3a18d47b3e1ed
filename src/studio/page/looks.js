// KUV Studio's Looks pane: the procedures of the KUV.PRC in use, each drawn small on the
// picture by kuv-studio (a contact sheet, kuv's own pixels); a look is taken into the controls,
// or compared with the settings in the two panes.
'use strict';

const kuvLooks = (() => {
  // The sheet's answer: its head, and each look's pixels (null for one kuv refuses).
  function decodeSheet(bytes) {
    const { meta, pixels } = kuvPage.splitFrame(bytes);
    const size = meta.width * meta.height * 3;
    let at = 0;
    const pictures = meta.looks.map((look) => {
      if (look.refused) {
        return null;
      }
      at += size;
      return pixels.subarray(at - size, at);
    });
    return { meta, pictures };
  }

  // What the pane says of a page of the sheet, and where its buttons lead (null: nowhere).
  function sheetPage(meta) {
    const last = meta.first + meta.looks.length;
    const shown = meta.total > meta.perSheet ? 'looks ' + (meta.first + 1) + '–' + last + ' of ' + meta.total
      : meta.total + (meta.total === 1 ? ' look' : ' looks');
    const rough = meta.looks.filter((look) => look.approximate).map((look) => look.name);
    const how = (meta.looks.some((look) => look.fromResult) ? '; -f, -z, -o from kuv\'s full-size result, reduced' : '') +
      (rough.length ? '; ' + rough.join(', ') + ' on the copy itself, which -f, -z and -o act on more strongly' : '');
    return {
      label: meta.total === 0 ? 'no procedures' : shown + (meta.reduced ? ', each on a copy reduced to ' +
        meta.width + ' x ' + meta.height + how : ''),
      previous: meta.first > 0 ? Math.max(0, meta.first - meta.perSheet) : null,
      next: last < meta.total ? last : null,
    };
  }

  // The settings a look puts into the controls: its own words where the controls can show
  // them, else the procedure itself.
  function settingsOfLook(look, empty) {
    return look.settings ? JSON.parse(JSON.stringify(look.settings)) : Object.assign(empty, { procedure: look.name });
  }

  let page = null;
  let first = 0;
  let loading = false;
  let again = false;
  const $ = (id) => document.getElementById(id);

  function paint(canvas, rgb, width, height) {
    canvas.width = width;
    canvas.height = height;
    const pixels = new ImageData(width, height);
    for (let from = 0, to = 0; from < rgb.length; from += 3, to += 4) {
      pixels.data[to] = rgb[from];
      pixels.data[to + 1] = rgb[from + 1];
      pixels.data[to + 2] = rgb[from + 2];
      pixels.data[to + 3] = 255;
    }
    canvas.getContext('2d').putImageData(pixels, 0, 0);
  }

  function lookItem(look, rgb, meta) {
    const item = document.createElement('li');
    item.className = 'look';
    const take = document.createElement('button');
    take.type = 'button';
    take.className = 'take';
    take.dataset.name = look.name;
    take.title = look.name + ': ' + look.words + (look.refused ? '\n' + look.refused : '\nClick or Enter takes this look');
    take.setAttribute('aria-label', 'Take the look ' + look.name + ': ' + look.words);
    const canvas = document.createElement('canvas');
    canvas.setAttribute('aria-hidden', 'true');  // the button's label names it
    if (rgb) {
      paint(canvas, rgb, meta.width, meta.height);
    } else {
      canvas.width = meta.width;
      canvas.height = meta.height;
      item.classList.add('refused');
    }
    const name = document.createElement('span');
    name.textContent = look.name;
    take.append(canvas, name);
    take.addEventListener('click', () => takeLook(look));
    item.append(take);
    if (rgb) {
      const compare = document.createElement('button');
      compare.type = 'button';
      compare.className = 'compare';
      compare.textContent = 'Compare';
      compare.dataset.name = look.name;
      compare.setAttribute('aria-pressed', String(Boolean(page.compare && page.compare.name === look.name)));
      compare.setAttribute('aria-label', 'Compare ' + look.name + ' with the settings, side by side');
      compare.title = 'Side by side: ' + look.name + ' on the left, the settings on the right';
      compare.addEventListener('click', () => compareWith(page.compare && page.compare.name === look.name ? null : look));
      item.append(compare);
    }
    return item;
  }

  function takeLook(look) {
    page.useSettings(settingsOfLook(look, kuvPage.emptySettings()));
  }

  // Side by side: the look on the left where the picture before was, the settings on the right.
  function compareWith(look) {
    page.compare = look ? { name: look.name, settings: settingsOfLook(look, kuvPage.emptySettings()) } : null;
    for (const button of document.querySelectorAll('#look-list .compare')) {
      button.setAttribute('aria-pressed', String(Boolean(look && button.dataset.name === look.name)));
    }
    $('compare-note').hidden = !look;
    $('compare-name').textContent = look ? look.name : '';
    document.querySelector('#before-side figcaption').textContent = look ? 'look: ' + look.name : 'before';
    if (look && !$('layout-side').getAttribute('aria-pressed').includes('true')) {
      $('layout-side').click();
    }
    page.changed();
  }

  function showSheet(meta, pictures) {
    const list = $('look-list');
    list.innerHTML = '';
    meta.looks.forEach((look, at) => list.append(lookItem(look, pictures[at], meta)));
    const shown = sheetPage(meta);
    $('looks-note').textContent = shown.label;
    $('looks-note').title = shown.label;  // the pane cuts a long one short
    $('looks-previous').hidden = shown.previous === null && shown.next === null;
    $('looks-next').hidden = $('looks-previous').hidden;
    $('looks-previous').disabled = shown.previous === null;
    $('looks-next').disabled = shown.next === null;
    $('looks-previous').onclick = () => refresh(shown.previous);
    $('looks-next').onclick = () => refresh(shown.next);
  }

  // The sheet asked again for the picture and procedures now in use: one request at a time,
  // the newest wish kept while it runs.
  async function refresh(from) {
    if (from !== undefined) {
      first = from;
    }
    if (!page.studio || !page.studio.picture) {
      $('looks').hidden = true;
      return;
    }
    $('looks').hidden = false;
    if (loading) {
      again = true;
      return;
    }
    loading = true;
    const started = performance.now();
    try {
      const side = Math.round(96 * (window.devicePixelRatio || 1));
      let response;
      try {
        response = await page.call('/api/sheet', { side, first });
      } catch (error) {
        if (error.code !== 400 || first === 0) {
          throw error;
        }
        first = 0;  // the file lost procedures: back to its start
        response = await page.call('/api/sheet', { side, first });
      }
      const { meta, pictures } = decodeSheet(new Uint8Array(await response.arrayBuffer()));
      showSheet(meta, pictures);
      timings.push(performance.now() - started);
    } catch (error) {
      $('looks-note').textContent = 'The looks could not be drawn: ' + error.message;
      $('looks-note').title = $('looks-note').textContent;
    } finally {
      loading = false;
      if (again) {
        again = false;
        refresh();
      }
    }
  }
  const timings = [];  // request to sheet drawn, milliseconds

  function build(shared) {
    page = shared;
    page.compare = null;
    $('compare-end').addEventListener('click', () => compareWith(null));
  }

  return {
    build, refresh, decodeSheet, sheetPage, settingsOfLook,
    loaded: () => !loading && !again, timings: () => timings.slice(),
  };
})();

if (typeof module === 'object') {
  module.exports = kuvLooks;
}
