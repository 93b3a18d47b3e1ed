// The curve editor's pure rules (src/studio/page/curves.js): the points it sends and which
// drawn tables a render uses.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const curves = require('../src/studio/page/curves.js');

test('a point added, moved and removed keeps the inputs rising and every level a byte', () => {
  const straight = curves.STRAIGHT;
  const cases = [
    // added at, then the points and the index it took
    [[64.4, 15.6], [[0, 0], [64, 16], [255, 255]], 1],
    [[-3, 300], [[0, 255], [255, 255]], 0],
    [[255, 10], [[0, 0], [255, 10]], 1],
  ];
  for (const [[input, output], points, index] of cases) {
    assert.deepEqual(curves.addPoint(straight, input, output), { points, index });
  }
  const three = [[0, 0], [100, 50], [255, 255]];
  assert.deepEqual(curves.movePoint(three, 1, 300, -4), [[0, 0], [254, 0], [255, 255]]);
  assert.deepEqual(curves.movePoint(three, 1, -9, 400), [[0, 0], [1, 255], [255, 255]]);
  assert.deepEqual(curves.movePoint(three, 0, 140, 20), [[99, 20], [100, 50], [255, 255]]);
  assert.deepEqual(curves.movePoint(three, 2, 9, 7.6), [[0, 0], [100, 50], [101, 8]]);
  assert.deepEqual(curves.removePoint(three, 1), [[0, 0], [255, 255]]);
  assert.deepEqual(curves.removePoint(straight, 0), straight);  // two points at least
  assert.deepEqual(three, [[0, 0], [100, 50], [255, 255]]);  // nothing changed in place
});

test('the nearest point within reach is found, and none beyond it', () => {
  const points = [[0, 0], [100, 50], [104, 52], [255, 255]];
  assert.equal(curves.pointNear(points, 103, 52, 6), 2);
  assert.equal(curves.pointNear(points, 99, 49, 6), 1);
  assert.equal(curves.pointNear(points, 180, 60, 6), -1);
});

test('a render uses a drawn table only while its option names it', () => {
  const drawn = { t: curves.newTable('t', 'mine'), u: curves.newTable('u', 'hsv') };
  assert.equal(curves.inUse({ t: '', u: '' }, drawn), null);
  assert.deepEqual(curves.inUse({ t: 'mine', u: 'other' }, drawn),
    { t: { name: 'mine', r: curves.STRAIGHT, g: curves.STRAIGHT, b: curves.STRAIGHT } });
  assert.deepEqual(Object.keys(curves.inUse({ t: 'mine', u: 'hsv' }, drawn)), ['t', 'u']);
  assert.equal(curves.inUse({ t: 'mine', u: '' }, { t: null, u: null }), null);
  assert.deepEqual(curves.optionOf('v'), 'u');
});

test('the editor says whether the file kuv reads holds the curve', () => {
  assert.equal(curves.stateText({ file: 'soft.tbl', saved: true }, 't'), 'soft.tbl holds this curve: -tsoft reads it');
  assert.equal(curves.stateText({ file: 'soft.tbl', saved: false }, 'u'),
    'Not saved yet: -usoft reads soft.tbl only once Save curve writes it');
});
