// KUV Studio's page: the settings as controls, each change rendered by kuv-studio (kuv's own
// pipeline), the pixels drawn unchanged onto canvases, the command line always shown. Its pure
// rules are in rules.js, its controls in controls.js, its requests in transport.js, its plots
// in plots.js and its view and keys in view.js, loaded before it.
'use strict';

typeof document === 'object' && (function () {
  const $ = (id) => document.getElementById(id);
  const {
    emptySettings, settingsFromAddress, addressOf, decodeFrame, clippingText,
  } = kuvPage;

  // The one state the page's parts share (controls.js reads and changes it too).
  const page = {
    settings: emptySettings(),  // as the controls show them
    studio: null,               // the server's description of the studio
    view: { scale: 'fit', zoom: 1, layout: 'divider', showBefore: false, divider: 50 },  // view.js's
    changed: () => settingsChanged(),
    useSettings: (settings) => useSettings(settings),  // the settings replaced whole
    redraw: () => redraw(),  // the last render drawn again
    drawn: { t: null, u: null },  // curves drawn for the -t and -u tables (curves.js)
  };
  // What a render draws: the settings and the drawn curves they use.
  const lookKey = () => JSON.stringify([page.settings, kuvCurves.inUseNow()]);
  // The look compared in the left pane (looks.js), drawn for as the settings are.
  const comparedKey = () => (page.compare ? ' ' + JSON.stringify(page.compare.settings) : '');

  // Written a moment after the last change: the browser throttles a page that rewrites its
  // address on every keystroke.
  let addressTimer = 0;
  function writeAddress() {
    clearTimeout(addressTimer);
    const hash = addressOf(page.settings);
    if (hash !== location.hash) {
      history.replaceState(history.state, '', location.pathname + location.search + hash);
    }
  }
  function keepInAddress() {
    clearTimeout(addressTimer);
    addressTimer = setTimeout(writeAddress, 300);
  }
  window.addEventListener('pagehide', writeAddress);  // a reload right after a change keeps it
  page.settings = settingsFromAddress(location.hash) || page.settings;

  const { GROUP_OF } = kuvControls;

  // ---- Talking to kuv-studio.
  const status = $('status');
  function showStatus(kind, text) {
    status.dataset.state = kind;
    status.textContent = text;
    status.title = text;  // the bar cuts a long one short
  }

  const call = kuvTransport.connect(kuvTransport.takeToken(), {
    lost: () => connectionLost(),
    back: () => connectionBack(),
    forbidden: () => showStatus('forbidden', 'Refused (403): this page lacks the token; open the address kuv-studio printed'),
  });
  page.call = call;

  let lost = false;
  let lostTimer = 0;
  function connectionLost() {
    if (!lost) {
      lost = true;
      document.body.classList.add('stale');
    }
    showStatus('lost', 'Lost the connection to kuv-studio: is it still running? Trying again…');
    clearTimeout(lostTimer);
    lostTimer = setTimeout(() => { loadState().catch(() => {}); }, 2000);
  }
  function connectionBack() {
    if (lost) {
      lost = false;
      showStatus('', '');
      settingsChanged();
    }
  }

  // ---- Rendering: one request in flight; while it runs, only the newest change waits.
  const view = page.view;
  let inFlight = false;
  let pending = false;
  let changedAt = 0;      // when the oldest change not yet drawn was made
  let beforeCache = null; // {key, pixels, image}: the picture before does not change with settings
  const timings = [];     // change to pixels, milliseconds
  let drawnKey = '';
  let busyTimer = 0;

  function settingsChanged() {
    keepInAddress();
    kuvReadout.reread();
    if (!changedAt) {
      changedAt = performance.now();
    }
    requestRender();
  }

  function requestRender() {
    if (!page.studio || !page.studio.picture) {
      return;
    }
    if (inFlight) {
      pending = true;
      return;
    }
    inFlight = true;
    pending = false;
    render().finally(() => {
      inFlight = false;
      if (pending) {
        requestRender();
      }
    });
  }

  // The settings whose first, approximate fit picture is drawn: the exact one is asked next.
  let exactFor = null;

  async function render() {
    const snapshot = lookKey();
    const [settings, curves] = JSON.parse(snapshot);
    const request = kuvView.request();
    // A look compared in the two panes stands where the picture before stood.
    const compare = page.compare ? page.compare.settings : undefined;
    const key = JSON.stringify(request) + comparedKey();
    request.before = view.layout !== 'after' || view.showBefore ? !(beforeCache && beforeCache.key === key) : false;
    if (request.scale === 'fit' && exactFor === snapshot + key) {
      request.exact = true;
    }
    exactFor = null;
    clearTimeout(busyTimer);
    busyTimer = setTimeout(() => showStatus('busy', 'Rendering…'), 150);
    try {
      const response = await call('/api/render', {
        settings, view: request, output: outputWord(), ...(curves ? { curves } : {}), compare,
      });
      const frame = decodeFrame(new Uint8Array(await response.arrayBuffer()));
      const meta = frame.meta;
      showMeta(meta);
      if (meta.refused || !meta.image) {
        showRefusal(meta.refused || { text: 'kuv refused these settings', group: '' });
      } else {
        if (request.before) {
          beforeCache = { key, pixels: frame.before.slice(), image: meta.image };
        }
        draw(meta.image, frame.after, key);
        // Asked once: a picture too large to compute whole stays the first one, labelled so.
        if (meta.image.approximate && !request.exact) {
          exactFor = snapshot + key;
          pending = true;
        } else {
          drawnKey = snapshot + comparedKey();
        }
        document.body.classList.remove('stale');
        showStatus('', '');
      }
      if (changedAt) {
        timings.push(performance.now() - changedAt);
        changedAt = 0;
      }
    } catch (error) {
      if (error.code >= 400 && error.code !== 403) {
        showMeta({ commandLine: lastMeta ? lastMeta.commandLine : '', refused: true, messages: [] });
        showRefusal({ text: error.message, group: '' });
      }
    } finally {
      clearTimeout(busyTimer);
      if (status.dataset.state === 'busy') {
        showStatus('', '');
      }
    }
  }

  // RGB bytes onto a canvas, unchanged: the canvas holds exactly the bytes kuv computed.
  function paint(canvas, image, rgb, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    } else if (image.height !== height || image.width !== width) {
      canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);  // another band's part
    }
    const pixels = new ImageData(image.width, image.height);
    const out = pixels.data;
    for (let from = 0, to = 0; from < rgb.length; from += 3, to += 4) {
      out[to] = rgb[from];
      out[to + 1] = rgb[from + 1];
      out[to + 2] = rgb[from + 2];
      out[to + 3] = 255;
    }
    canvas.getContext('2d').putImageData(pixels, image.left || 0, image.top || 0);
  }

  let lastImage = null;
  let lastKey = '';
  let lastAfter = null;
  function draw(image, after, key) {
    lastImage = image;
    lastKey = key;
    const { width, height } = kuvView.canvasSize(view, image);
    const before = beforeCache && beforeCache.key === key ? beforeCache.pixels : null;
    paint($('after'), image, view.showBefore && before ? before : after, width, height);
    lastAfter = after;
    if (before) {
      paint($('before'), image, before, width, height);
    }
    kuvView.layout(image);
    kuvClipping.paint(image, view.showBefore && before ? null : after, width, height);  // sized as laid out
    const note = $('stage-note');
    note.hidden = !image.reduced;
    const size = ' (' + width + ' x ' + height + ' of ' + image.sourceWidth + ' x ' +
      image.sourceHeight + ')';
    if (image.approximate) {
      note.textContent = 'First picture, from a reduced copy' + size + ': -f, -z and -o act on it more ' +
        'strongly than on the picture. The exact one follows…';
    } else if (image.fromResult) {
      note.textContent = "kuv's full-size result, reduced" + size;
    } else if (image.reduced) {
      note.textContent = (view.scale === 'fit' ? 'Fit view' : 100 * view.zoom + ' % view') +
        ' from a reduced copy' + size + '; 100 % shows the exact pixels';
    }
    note.dataset.kind = image.approximate ? 'approximate' : image.reduced ? 'reduced' : '';
  }
  // The last render drawn again, before in place of after or back; a before not yet held is
  // asked for.
  function redraw() {
    if (lastImage && lastAfter) {
      draw(lastImage, lastAfter, lastKey);
      if (view.showBefore && !(beforeCache && beforeCache.key === lastKey)) {
        requestRender();
      }
    }
  }

  function clearMessages() {
    for (const list of document.querySelectorAll('.messages')) {
      list.innerHTML = '';
    }
    for (const badge of document.querySelectorAll('summary .badge')) {
      badge.remove();
    }
  }

  function addMessage(message, kind) {
    const item = () => {
      const li = document.createElement('li');
      li.className = kind;
      li.textContent = message.text;
      return li;
    };
    $('all-messages').append(item());
    const group = GROUP_OF[message.group] || message.group;
    const list = document.querySelector('.messages[data-group="' + group + '"]');
    if (!list) {
      return;
    }
    list.append(item());
    const details = list.closest('details');
    if (details && kind !== 'info' && !details.querySelector('summary .badge')) {
      const badge = document.createElement('span');
      badge.className = 'badge';
      badge.textContent = kind === 'warning' ? 'warning' : 'refused';
      details.firstChild.append(badge);
    }
  }

  // The output word the command line ends with: kuv-studio writes the whole line.
  function outputWord() {
    return $('apply-output').value.trim() || (page.studio && page.studio.output) || 'out';
  }

  let lastMeta = null;
  function showMeta(meta) {
    lastMeta = meta;
    clearMessages();
    for (const field of document.querySelectorAll('[aria-invalid="true"]')) {
      field.removeAttribute('aria-invalid');
    }
    const line = $('command-line');
    line.textContent = meta.commandLine || '';
    line.classList.toggle('refused', Boolean(meta.refused));
    // A table holds only what each pixel's own colour decides: kuv-lut says why not.
    const exportRefusal = meta.exportRefusal || (meta.refused ? meta.refused.text : '');
    $('export').disabled = Boolean(exportRefusal);
    $('export-reason').textContent = exportRefusal.replace(/^\s*error:\s*/, '');
    for (const message of meta.messages || []) {
      addMessage(message, message.kind || 'info');
    }
    kuvCurves.showMeta(meta);
    if (meta.curves) {
      kuvPlots.drawCurves($('curves'), meta.curves);
      $('curves-note').hidden = !meta.matrices;
    }
    if (meta.histograms) {
      kuvPlots.drawHistograms($('histograms'), meta.histograms);
      $('histograms-source').textContent = meta.histograms.reduced ? 'whole picture, from a reduced copy' : 'whole picture';
      $('clipping').textContent = clippingText(meta.histograms.after);
    }
  }

  function showRefusal(refusal) {
    document.body.classList.add('stale');
    if (refusal.text && !(lastMeta.messages || []).some((m) => m.text === refusal.text)) {
      addMessage(refusal, 'refused');
    }
    for (const control of document.querySelectorAll('#group-' + (GROUP_OF[refusal.group] || refusal.group) + ' .control.set input[type=text]')) {
      control.setAttribute('aria-invalid', 'true');
    }
    if (refusal.group === 'z') {
      $('c-z').setAttribute('aria-invalid', 'true');
    }
    showStatus('refused', 'Not sent to the picture: ' + refusal.text);
    const details = $('group-' + (GROUP_OF[refusal.group] || refusal.group));
    if (details) {
      details.open = true;
    }
  }

  // ---- State, procedures and pictures.
  async function loadState() {
    showStatus('busy', 'Loading the picture…');
    const response = await call('/api/state');
    useState(await response.json());
    showStatus('', '');
  }

  function showProcedures() {
    const procedure = $('procedure');
    procedure.innerHTML = '';
    procedure.append(new Option(page.studio.procedureFile ? '(none)' : '(no ' + page.studio.procedureFileName + ' found)', ''));
    $('save-name').maxLength = page.studio.procedureNameLength;
    for (const entry of page.studio.procedures || []) {
      const option = new Option(entry.name + '   ' + entry.words, entry.name);
      procedure.append(option);
    }
    procedure.value = page.settings.procedure;
  }

  function useState(described) {
    page.studio = described;
    const picture = page.studio.picture;
    kuvPictures.show(false);
    kuvPictures.list(true);
    if (picture) {
      $('picture-name').textContent = picture.name + '  ' + picture.width + ' x ' + picture.height +
        (picture.sizeFrom ? ' (size from ' + picture.sizeFrom + ')' : '') +
        ((picture.notes || []).length ? '  ' + picture.notes.join('; ') : '');
      document.title = 'KUV Studio: ' + picture.name;
    } else {
      $('picture-name').textContent = 'no picture';
    }
    showProcedures();
    if (!$('apply-output').value) {
      $('apply-output').value = page.studio.output || 'out';
    }
    kuvControls.reset();
    kuvReadout.clear();
    beforeCache = null;
    requestRender();
    kuvLooks.refresh();
  }

  page.openPicture = openPicture;
  async function openPicture(name) {
    try {
      const response = await call('/api/open', { name });
      useState(await response.json());
    } catch (error) {
      showStatus('refused', error.message);
    }
  }

  // ---- Save and Apply.
  function showResult(text, failed) {
    const result = $('action-result');
    result.textContent = text;
    result.classList.toggle('failed', failed);
  }

  async function save(event) {
    event.preventDefault();
    const name = $('save-name').value.trim();
    if (kuvCurves.unsavedText()) {
      showResult('Not saved: ' + kuvCurves.unsavedText(), true);
      return;
    }
    try {
      const response = await call('/api/save', { name, settings: page.settings });
      const saved = await response.json();
      showResult((saved.replaced ? 'Replaced in ' : 'Added to ') + saved.file +
        (saved.madeFrom ? ' (made here from ' + saved.madeFrom + ')' : '') + ':  ' + saved.line, false);
      await refreshProcedures();
      if (otherTabs) {
        otherTabs.postMessage('procedures');
      }
    } catch (error) {
      showResult('Not saved: ' + error.message, true);
    }
  }

  // Every tab of the studio lists the one procedure file: a save in one is read again by all.
  const otherTabs = typeof BroadcastChannel === 'function' ? new BroadcastChannel('kuv-studio') : null;
  // The list read again; the picture too when the procedure in use now reads otherwise.
  async function refreshProcedures() {
    const described = await (await call('/api/state')).json();
    const wordsOf = (list) => ((list || []).find((entry) => entry.name === page.settings.procedure) || {}).words;
    const changed = page.settings.procedure !== '' && wordsOf(described.procedures) !== wordsOf(page.studio.procedures);
    const procedures = page.studio.procedures;
    page.studio.procedures = described.procedures;
    page.studio.procedureFile = described.procedureFile;
    showProcedures();
    if (JSON.stringify(described.procedures) !== JSON.stringify(procedures)) {
      kuvLooks.refresh();
    }
    if (changed) {
      settingsChanged();
    }
  }

  // The files the server says Apply would replace, each with what it holds: applied only once
  // the person has read them and chosen Replace.
  function askToReplace(confirm, action) {
    return new Promise((resolve) => {
      const box = $('apply-confirm');
      $('apply-confirm-text').textContent = action + ' would replace:\n' +
        confirm.map((file) => file.file + ': ' + file.description).join('\n');
      box.hidden = false;
      const answer = (replace) => {
        box.hidden = true;
        $('apply-replace').onclick = null;
        $('apply-keep').onclick = null;
        resolve(replace);
      };
      $('apply-replace').onclick = () => answer(true);
      $('apply-keep').onclick = () => answer(false);
      $('apply-replace').focus();
    });
  }

  async function apply(event) {
    event.preventDefault();
    const output = $('apply-output').value.trim();
    if (kuvCurves.unsavedText()) {
      showResult('Not applied: ' + kuvCurves.unsavedText(), true);
      return;
    }
    try {
      let applied = await (await call('/api/apply', { settings: page.settings, output })).json();
      if (applied.confirm) {
        if (!(await askToReplace(applied.confirm, 'Apply'))) {
          showResult('Not applied: the files are kept', false);
          return;
        }
        const replace = applied.confirm.map((file) => file.file);
        applied = await (await call('/api/apply', { settings: page.settings, output, replace })).json();
        if (applied.confirm) {
          showResult('Not applied: the files changed meanwhile', true);
          return;
        }
      }
      const text = kuvPage.terminalText(applied.console);
      showResult(text + (applied.exitCode ? '\n(kuv ended with exit code ' + applied.exitCode + ')' : ''),
        applied.exitCode !== 0);
    } catch (error) {
      showResult('Not applied: ' + error.message, true);
    }
  }

  async function exportLook(event) {
    event.preventDefault();
    const output = $('export-output').value.trim();
    if (kuvCurves.unsavedText()) {
      showResult('Not exported: ' + kuvCurves.unsavedText(), true);
      return;
    }
    try {
      let exported = await (await call('/api/export', { settings: page.settings, output })).json();
      if (exported.confirm) {
        if (!(await askToReplace(exported.confirm, 'Export'))) {
          showResult('Not exported: the file is kept', false);
          return;
        }
        const replace = exported.confirm.map((file) => file.file);
        exported = await (await call('/api/export', { settings: page.settings, output, replace })).json();
        if (exported.confirm) {
          showResult('Not exported: the file changed meanwhile', true);
          return;
        }
      }
      const text = kuvPage.terminalText(exported.console);
      showResult(text + (exported.exitCode ? '\n(kuv-lut ended with exit code ' + exported.exitCode + ')' : ''),
        exported.exitCode !== 0);
    } catch (error) {
      showResult('Not exported: ' + error.message, true);
    }
  }

  async function copyCommand() {
    const text = $('command-line').textContent;
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      const range = document.createRange();
      range.selectNodeContents($('command-line'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      document.execCommand('copy');
    }
    $('copy').textContent = 'Copied';
    setTimeout(() => { $('copy').textContent = 'Copy'; }, 1200);
  }

  // Every control shows `settings`, which the picture is rendered with next.
  function useSettings(settings) {
    page.settings = settings;
    $('procedure').value = settings.procedure;
    kuvControls.reset();
    settingsChanged();
  }

  function wire() {
    kuvControls.build(page);
    Object.assign(page, { call, askToReplace });
    kuvCurves.build(page);
    kuvView.build(page, { render: requestRender, redraw, laidOut: kuvReadout.place });
    kuvReadout.build(page);
    kuvUndo.wire(page);
    kuvClipping.wire(page);
    kuvLooks.build(page);
    kuvPictures.build(page);
    $('procedure').addEventListener('change', () => {
      page.settings.procedure = $('procedure').value;
      settingsChanged();
    });
    $('reset-all').addEventListener('click', () => useSettings(emptySettings()));
    $('copy').addEventListener('click', copyCommand);
    $('show-pictures').addEventListener('click', () => page.studio && kuvPictures.show($('pictures').hidden));
    if (otherTabs) {
      otherTabs.addEventListener('message', () => { refreshProcedures().catch(() => {}); });
    }
    // Saved by another studio or by hand while this tab was away.
    window.addEventListener('focus', () => { page.studio && refreshProcedures().catch(() => {}); });
    $('save-form').addEventListener('submit', save);
    $('apply-form').addEventListener('submit', apply);
    $('export-form').addEventListener('submit', exportLook);
    kuvBatch.wire(page, { call, showResult, askToReplace, terminalText: kuvPage.terminalText });
    $('apply-output').addEventListener('input', requestRender);
    loadState().catch(() => {});
  }

  // What the browser test reads: whether the newest settings are drawn, and the timings.
  window.kuvStudio = {
    idle: () => !inFlight && !pending && !kuvView.resizing() && drawnKey === lookKey() + comparedKey() &&
      !kuvView.wantsBand(),
    settled: () => !inFlight && !pending && !kuvView.resizing(),
    timings: () => timings.slice(),
    settings: () => JSON.parse(JSON.stringify(page.settings)),
    image: () => lastImage && Object.assign({}, lastImage),
    afterPixels: (part) => {
      const canvas = $('after');
      const [x, y, width, height] = part || [0, 0, canvas.width, canvas.height];
      const data = canvas.getContext('2d').getImageData(x, y, width, height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 4) {
        text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
      }
      return { width, height, rgb: btoa(text) };
    },
  };

  wire();
})();
