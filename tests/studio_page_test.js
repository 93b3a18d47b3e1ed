// The page's pure rules (src/studio/page/studio.js) under node's own test runner: the settings
// in the address, the render's frame, the clipped shares.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const page = require('../src/studio/page/studio.js');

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

test('the clipped shares are those of the values at 0 and at 255', () => {
  const counts = new Array(256).fill(0);
  counts[0] = 2;
  counts[100] = 1;
  counts[255] = 1;
  assert.deepEqual(page.clippedShares(counts), { low: 50, high: 25 });
  assert.deepEqual(page.clippedShares(new Array(256).fill(0)), { low: 0, high: 0 });
  const none = new Array(256).fill(0);
  none[9] = 3;
  assert.equal(page.clippingText({ r: counts, g: none, b: none }),
    'Clipped 0/255 %: R 50.0/25.0 G 0.0/0.0 B 0.0/0.0');
});
