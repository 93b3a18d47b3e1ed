// The page's pure rules (src/studio/page/rules.js, view.js, clipping.js) under node's own test
// runner: the settings in the address, the view a render asks for, the render's frame, the
// clipped shares and marks, the keys a field keeps, a run's console.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const page = require('../src/studio/page/rules.js');
const view = require('../src/studio/page/view.js');

test('settings come back from the address that holds them', () => {
  const settings = page.emptySettings();
  settings.procedure = 'SEPIA';
  settings.a.rgb = '1.2';
  settings.g.v = '0.8';
  settings.z = '$5';
  settings.f = true;
  settings.t = 'my warm';
  const hash = page.addressOf(settings);
  assert.match(hash, /^#look=/);
  assert.deepEqual(page.settingsFromAddress(hash), settings);
  // After a query the page keeps, and with other keys of the fragment before it.
  assert.deepEqual(page.settingsFromAddress('#x=1&' + hash.slice(1)), settings);
});

test('kuv\'s defaults leave the address empty', () => {
  assert.equal(page.addressOf(page.emptySettings()), '');
  assert.equal(page.settingsFromAddress(''), null);
});

test('a mangled or foreign address gives only the known settings of their kind', () => {
  const cases = [
    ['#look=%7B', null],
    ['#look=5', null],
    ['#look=' + encodeURIComponent('null'), null],
  ];
  for (const [hash, expected] of cases) {
    assert.equal(page.settingsFromAddress(hash), expected, hash);
  }
  const read = page.settingsFromAddress('#look=' + encodeURIComponent(JSON.stringify({
    a: 'x', b: { r: '2', zz: '3', g: 4 }, z: 5, w: 'yes', f: true, nosuch: 1, g: { h: '2' },
  })));
  const expected = page.emptySettings();
  expected.b.r = '2';
  expected.f = true;
  assert.deepEqual(read, expected);
});

function frameOf(meta, ...pixels) {
  const text = new TextEncoder().encode(JSON.stringify(meta));
  const bytes = new Uint8Array(4 + text.length + pixels.reduce((sum, part) => sum + part.length, 0));
  new DataView(bytes.buffer).setUint32(0, text.length, true);
  bytes.set(text, 4);
  let at = 4 + text.length;
  for (const part of pixels) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

test('a frame splits into its meta and the pixels after and before', () => {
  const meta = { image: { width: 2, height: 1 }, words: ['-a1.2'] };
  const after = Uint8Array.of(1, 2, 3, 4, 5, 6);
  const before = Uint8Array.of(7, 8, 9, 10, 11, 12);
  const both = page.decodeFrame(frameOf(meta, after, before));
  assert.deepEqual(both.meta, meta);
  assert.deepEqual([...both.after], [...after]);
  assert.deepEqual([...both.before], [...before]);
  assert.equal(page.decodeFrame(frameOf(meta, after)).before.length, 0);
  const refused = page.decodeFrame(frameOf({ image: null, refused: { text: ' error: x' } }));
  assert.equal(refused.after.length, 0);
});

test('a render asks for the view the window shows, never more than one render holds', () => {
  const small = { width: 640, height: 400 };
  const large = { width: 4000, height: 3000 };
  const screen = { width: 1366, height: 700, ratio: 1, rows: [1000, 1600], columns: [0, 1366] };
  const cases = [
    ['fit', { scale: 'fit', layout: 'divider' }, screen, small, { scale: 'fit', maxWidth: 1358, maxHeight: 700 }],
    ['each half side by side', { scale: 'fit', layout: 'side' }, screen, small,
      { scale: 'fit', maxWidth: 675, maxHeight: 700 }],
    ['device pixels', { scale: 'fit', layout: 'after' }, { ...screen, width: 800, height: 500, ratio: 2 }, large,
      { scale: 'fit', maxWidth: 1584, maxHeight: 1000 }],
    ['a tiny window', { scale: 'fit', layout: 'side' }, { ...screen, width: 10, height: 3 }, small,
      { scale: 'fit', maxWidth: 16, maxHeight: 16 }],
    ['1:1, computed whole', { scale: 'full', layout: 'divider' }, screen, small, { scale: 'full' }],
    ['1:1, a band with margins', { scale: 'full', layout: 'divider' }, screen, large,
      { scale: 'full', rows: [850, 1750], columns: [0, 1708] }],
    ['1:1, the margins dropped for the largest render', { scale: 'full', layout: 'divider' },
      { ...screen, rows: [0, 3000] }, large, { scale: 'full', rows: [0, 1000], columns: [0, 1708] }],
    ['1:1, past the last row', { scale: 'full', layout: 'divider' }, { ...screen, rows: [2900, 3100] }, large,
      { scale: 'full', rows: [2850, 3000], columns: [0, 1708] }],
  ];
  for (const [name, shown, window, picture, expected] of cases) {
    assert.deepEqual(view.renderView(shown, window, picture, 4000 * 1000), expected, name);
  }
  assert.equal(view.needsBand(small), false);
  assert.equal(view.needsBand(large), true);
});

test('the clipped shares are those of the values at 0 and at 255', () => {
  const counts = new Array(256).fill(0);
  counts[0] = 2;
  counts[100] = 1;
  counts[255] = 1;
  assert.deepEqual(page.clippedShares(counts), { low: 50, high: 25 });
  assert.deepEqual(page.clippedShares(new Array(256).fill(0)), { low: 0, high: 0 });
  const none = new Array(256).fill(0);
  none[9] = 3;
  const all = new Array(256).fill(0);
  all[255] = 1;
  assert.equal(page.clippingText({ r: counts, g: none, b: all }), [
    'clipped    at 0  at 255',
    'R        50.0 %  25.0 %',
    'G         0.0 %   0.0 %',
    'B         0.0 % 100.0 %',
  ].join('\n'));
});

test('a run\'s console reads as a terminal shows it', () => {
  assert.equal(page.terminalText('KUV 1.0\r\n\x07 error: Can\'t open x.tbl\r\n'), 'KUV 1.0\n error: Can\'t open x.tbl');
  assert.equal(page.terminalText('in => out\r\n  10 %\r  55 %\rdone ...\r\n'), 'in => out\ndone ...');
  assert.equal(page.terminalText(undefined), '');
});

test('a pixel is marked where a channel is at 0 or 255, each clipped channel turned over', () => {
  const { clipMarks } = require('../src/studio/page/clipping.js');
  const cases = [
    [[0, 0, 0], [255, 255, 255, 255]],
    [[255, 255, 255], [0, 0, 0, 255]],
    [[255, 10, 0], [0, 10, 255, 255]],
    [[254, 255, 1], [254, 0, 1, 255]],
    [[1, 128, 254], [0, 0, 0, 0]],
  ];
  const rgb = Uint8Array.from(cases.flatMap(([pixel]) => pixel));
  assert.deepEqual([...clipMarks(rgb)], cases.flatMap(([, mark]) => mark));
});

test('keys belong to a field of text, not to a slider, a box or a button', () => {
  const cases = [
    [{ tagName: 'INPUT', type: 'text' }, true],
    [{ tagName: 'INPUT', type: 'number' }, true],
    [{ tagName: 'TEXTAREA' }, true],
    [{ tagName: 'DIV', isContentEditable: true }, true],
    [{ tagName: 'INPUT', type: 'range' }, false],
    [{ tagName: 'INPUT', type: 'checkbox' }, false],
    [{ tagName: 'SELECT' }, false],
    [{ tagName: 'BUTTON', type: 'button' }, false],
  ];
  for (const [element, expected] of cases) {
    assert.equal(page.takesText(element), expected, JSON.stringify(element));
  }
});
