// KUV Studio's settings as controls, in the order kuv applies them to a pixel. Each shows and
// changes the page's one state (`page.settings`, the support files listed in `page.studio`)
// and calls page.changed() after a change.
'use strict';

const kuvControls = (() => {
  const $ = (id) => document.getElementById(id);
  let page = null;

  const KINDS = {
    a: { name: 'slope', min: -2, max: 4, step: 0.01, unset: '1' },
    b: { name: 'bias', min: -255, max: 255, step: 1, unset: '0' },
    g: { name: 'gamma', min: 0.1, max: 5, step: 0.01, unset: '1' },
    q: { name: 'levels', min: 2, max: 256, step: 1, unset: '256' },
  };
  const HUE_BIAS = { name: 'bias °', min: -180, max: 180, step: 1, unset: '0' };
  const GROUPS = [
    { id: 'm', title: 'Colour matrices', options: '-m -n', files: [
      { key: 'm', label: 'RGB matrix', list: 'matrices' },
      { key: 'n', label: 'HSV matrix', list: 'matrices' }] },
    { id: 'z', title: 'Neighbourhood', options: '-f -z -o -w', neighbourhood: true,
      extraGroups: ['f', 'o', 'w'] },
    { id: 'h', title: 'Hue', options: '-ch -ah -bh -qh', channel: 'h' },
    { id: 's', title: 'Saturation', options: '-as -bs -gs -qs', channel: 's' },
    { id: 'v', title: 'Value', options: '-av -bv -gv -qv', channel: 'v' },
    { id: 't', title: 'Tables', options: '-u -t', extraGroups: ['u'], files: [
      { key: 'u', label: 'HSV table', list: 'tables' },
      { key: 't', label: 'RGB table', list: 'tables' }] },
    { id: 'rgb', title: 'R, G and B together', options: '-a -b -g -q', channel: 'rgb', open: true },
    { id: 'r', title: 'Red', options: '-ar -br -gr -qr', channel: 'r' },
    { id: 'g', title: 'Green', options: '-ag -bg -gg -qg', channel: 'g' },
    { id: 'b', title: 'Blue', options: '-ab -bb -gb -qb', channel: 'b' },
  ];
  // Which group shows the messages of each group the server names.
  const GROUP_OF = { procedure: 'procedure', f: 'z', o: 'z', w: 'z', z: 'z', u: 't', t: 't',
    m: 'm', n: 'm' };
  const resetters = [];  // each sets its control back to the settings

  function optionOf(kind, channel) {
    return '-' + kind + (channel === 'rgb' ? '' : channel);
  }

  // A number the slider can show, or null for text only kuv's own syntax reads ("$80").
  function sliderNumber(text) {
    if (!/^[-+]?(\d+\.?\d*|\.\d+)$/.test(text.trim())) {
      return null;
    }
    return Number(text);
  }
  function formatNumber(value, step) {
    const digits = step < 1 ? 2 : 0;
    return String(Number(value.toFixed(digits)));
  }

  // One row: the option, a slider and the text field. `read` and `write` reach the setting.
  function numberControl(id, option, kind, read, write, label) {
    const row = document.createElement('div');
    row.className = 'control';
    row.dataset.option = option;
    row.innerHTML = '<label></label><input type="range"><input type="text" autocomplete="off" spellcheck="false">';
    const [caption, slider, field] = row.children;
    field.id = 'c-' + id;
    caption.htmlFor = field.id;
    caption.innerHTML = '<span class="opt"></span> ';
    caption.firstChild.textContent = option;
    caption.append(kind.name);
    caption.title = label + ' (' + option + '); double-click resets it';
    slider.min = kind.min;
    slider.max = kind.max;
    slider.step = kind.step;
    slider.setAttribute('aria-label', label + ', slider');
    slider.id = 's-' + id;
    field.placeholder = kind.unset;
    field.setAttribute('aria-label', label + ' (' + option + ')');
    field.inputMode = 'decimal';
    const show = () => {
      const text = read();
      field.value = text;
      const number = sliderNumber(text === '' ? kind.unset : text);
      if (number !== null) {
        slider.value = number;
      }
      row.classList.toggle('set', text !== '');
    };
    const change = (text) => {
      write(text);
      show();
      page.changed();
    };
    slider.addEventListener('input', () => change(formatNumber(Number(slider.value), kind.step)));
    field.addEventListener('input', () => {
      write(field.value.trim());
      const number = sliderNumber(field.value);
      if (number !== null) {
        slider.value = number;
      }
      row.classList.toggle('set', field.value.trim() !== '');
      page.changed();
    });
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') {
        return;
      }
      event.preventDefault();
      const now = sliderNumber(field.value === '' ? kind.unset : field.value);
      const base = now === null ? Number(kind.unset) : now;
      const step = kind.step * (event.shiftKey ? 10 : 1) * (event.key === 'ArrowUp' ? 1 : -1);
      change(formatNumber(base + step, kind.step));
    });
    row.addEventListener('dblclick', () => change(''));
    resetters.push(show);
    show();
    return row;
  }

  function channelControls(body, channel) {
    if (channel === 'h') {
      body.append(numberControl('ch', '-ch', { name: 'origin °', min: 0, max: 360, step: 1, unset: '0' },
        () => page.settings.ch, (text) => { page.settings.ch = text; }, 'hue origin in degrees'));
    }
    for (const kind of ['a', 'b', 'g', 'q']) {
      if (kind === 'g' && channel === 'h') {
        continue;
      }
      const limits = kind === 'b' && channel === 'h' ? HUE_BIAS : KINDS[kind];
      const name = channel === 'rgb' ? 'R, G and B' : channel.toUpperCase();
      body.append(numberControl(kind + '-' + channel, optionOf(kind, channel), limits,
        () => page.settings[kind][channel], (text) => { page.settings[kind][channel] = text; },
        limits.name.replace(' °', ' in degrees') + ' of ' + name));
    }
  }

  // A support file: the list of what the search finds (shown as its "using" line names it)
  // and a field for any other name.
  function fileControl(file) {
    const row = document.createElement('div');
    row.className = 'file';
    row.innerHTML = '<label></label><select></select><input type="text" autocomplete="off" spellcheck="false">';
    const [caption, list, field] = row.children;
    field.id = 'f-' + file.key;
    list.id = 'l-' + file.key;
    caption.htmlFor = list.id;
    caption.innerHTML = '<span class="opt"></span> ';
    caption.firstChild.textContent = '-' + file.key;
    caption.append(file.label);
    field.placeholder = 'name';
    field.setAttribute('aria-label', file.label + ' name (-' + file.key + ')');
    list.setAttribute('aria-label', file.label + ' (-' + file.key + ')');
    const show = () => {
      const entries = (page.studio && page.studio.support && page.studio.support[file.list]) || [];
      list.innerHTML = '';
      list.append(new Option('(none)', ''));
      for (const entry of entries) {
        list.append(new Option(entry.shows, entry.name));
      }
      field.value = page.settings[file.key];
      list.value = entries.some((entry) => entry.name === page.settings[file.key]) ? page.settings[file.key] : '';
      if (list.value !== page.settings[file.key] && page.settings[file.key] !== '') {
        list.append(new Option('(other: ' + page.settings[file.key] + ')', page.settings[file.key]));
        list.value = page.settings[file.key];
      }
    };
    list.addEventListener('change', () => {
      page.settings[file.key] = list.value;
      field.value = list.value;
      page.changed();
    });
    field.addEventListener('input', () => {
      page.settings[file.key] = field.value.trim();
      page.changed();
    });
    row.addEventListener('dblclick', () => {
      page.settings[file.key] = '';
      show();
      page.changed();
    });
    resetters.push(show);
    return row;
  }

  function checkControl(key, option, label) {
    const wrap = document.createElement('label');
    wrap.className = 'check';
    wrap.innerHTML = '<input type="checkbox"> <span class="opt"></span> ';
    wrap.firstChild.id = 'x-' + key;
    wrap.children[1].textContent = option;
    wrap.append(label);
    const box = wrap.firstChild;
    box.addEventListener('change', () => {
      page.settings[key] = box.checked;
      page.changed();
    });
    resetters.push(() => { box.checked = page.settings[key]; });
    return wrap;
  }

  function neighbourhoodControls(body) {
    body.append(checkControl('f', '-f', 'pre-smoothing'));
    const rank = { name: 'rank', min: 1, max: 9, step: 1, unset: '' };
    const row = numberControl('z', '-z', rank, () => page.settings.z, (text) => { page.settings.z = text; },
      'rank of the neighbour taken, 1 largest, 5 median, 9 smallest');
    row.querySelector('input[type=text]').placeholder = 'none';
    body.append(row);
    body.append(fileControl({ key: 'o', label: 'operator', list: 'operators' }));
    body.append(checkControl('w', '-w', "absolute value of the operator's result"));
  }

  function buildGroups() {
    const holder = $('groups');
    for (const group of GROUPS) {
      const details = document.createElement('details');
      details.id = 'group-' + group.id;
      details.open = Boolean(group.open);
      details.innerHTML = '<summary></summary><ul class="messages"></ul>';
      const summary = details.firstChild;
      summary.textContent = group.title;
      const options = document.createElement('span');
      options.className = 'opt';
      options.textContent = group.options;
      summary.append(' ', options);  // read aloud apart from the title
      details.lastChild.dataset.group = group.id;
      if (group.channel) {
        channelControls(details, group.channel);
      }
      if (group.neighbourhood) {
        neighbourhoodControls(details);
      }
      for (const file of group.files || []) {
        details.append(fileControl(file));
      }
      holder.append(details);
    }
  }

  // Builds the groups of controls into the document, for `shared`, the page's one state.
  function build(shared) {
    page = shared;
    buildGroups();
  }
  // Sets every control back to page.settings.
  function reset() {
    for (const reset of resetters) {
      reset();
    }
  }

  return { build, reset, GROUP_OF };
})();
