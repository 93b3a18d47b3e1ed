// The Looks and Pictures panes' pure parts (src/studio/page/looks.js, pictures.js) under
// node's own test runner: the sheet's frame and pages, the settings a look gives, the filter.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
global.kuvPage = require('../src/studio/page/rules.js');
const looks = require('../src/studio/page/looks.js');
const pictures = require('../src/studio/page/pictures.js');

function framed(head, pixels) {
  const text = new TextEncoder().encode(JSON.stringify(head));
  const bytes = new Uint8Array(4 + text.length + pixels.length);
  new DataView(bytes.buffer).setUint32(0, text.length, true);
  bytes.set(text, 4);
  bytes.set(pixels, 4 + text.length);
  return bytes;
}

test('a refused look has no pixels, and those after it stay in their place', () => {
  const head = {
    total: 3, first: 0, perSheet: 12, width: 1, height: 2, reduced: false,
    looks: [{ name: 'A' }, { name: 'B', refused: ' error: no' }, { name: 'C' }],
  };
  const { meta, pictures: shown } = looks.decodeSheet(framed(head, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]));
  assert.equal(meta.total, 3);
  assert.deepEqual(shown.map((rgb) => rgb && [...rgb]), [[1, 2, 3, 4, 5, 6], null, [7, 8, 9, 10, 11, 12]]);
});

test('the sheet says which looks it shows and how, and pages through them', () => {
  const look = (fromResult) => ({ name: 'X', fromResult });
  const cases = [
    [{ total: 0, first: 0, looks: [] }, 'no procedures', null, null],
    [{ total: 1, first: 0, looks: [look(false)] }, '1 look', null, null],
    [{ total: 30, first: 12, looks: Array(12).fill(look(false)), reduced: true, width: 96, height: 60 },
      'looks 13–24 of 30, each on a copy reduced to 96 x 60', 0, 24],
    [{ total: 14, first: 12, looks: [look(true), look(false)], reduced: true, width: 9, height: 6 },
      "looks 13–14 of 14, each on a copy reduced to 9 x 6; -f, -z, -o from kuv's full-size result, reduced", 0, null],
    [{ total: 13, first: 5, looks: Array(8).fill(look(false)) }, 'looks 6–13 of 13', 0, null],
    [{ total: 2, first: 0, looks: [{ name: 'SOFT', approximate: true }, look(false)], reduced: true, width: 9, height: 6 },
      '2 looks, each on a copy reduced to 9 x 6; SOFT on the copy itself, which -f, -z and -o act on more strongly', null, null],
  ];
  for (const [meta, label, previous, next] of cases) {
    assert.deepEqual(looks.sheetPage({ perSheet: 12, ...meta }), { label, previous, next }, label);
  }
});

test('a look gives its own settings, or its procedure where the controls cannot show them', () => {
  const own = kuvPage.emptySettings();
  own.t = 'warm';
  const taken = looks.settingsOfLook({ name: 'WARM', settings: own }, kuvPage.emptySettings());
  assert.deepEqual(taken, own);
  assert.notEqual(taken, own);  // a copy: changing the controls leaves the sheet's look as it was
  const named = looks.settingsOfLook({ name: 'TWICE', settings: null }, kuvPage.emptySettings());
  assert.deepEqual(named, { ...kuvPage.emptySettings(), procedure: 'TWICE' });
});

test('the filter keeps the names holding every word, letter case ignored', () => {
  const names = ['Chart.q0', 'copy-one.q0', 'holiday 01.PNG', 'holiday 02.png'];
  const cases = [
    ['', names],
    ['  ', names],
    ['COPY', ['copy-one.q0']],
    ['png holi', ['holiday 01.PNG', 'holiday 02.png']],
    ['.q0 c', ['Chart.q0', 'copy-one.q0']],
    ['nothing', []],
  ];
  for (const [filter, expected] of cases) {
    assert.deepEqual(pictures.filteredNames(names, filter), expected, filter);
  }
});
