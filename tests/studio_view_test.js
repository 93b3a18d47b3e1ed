// The page's view geometry (src/studio/page/view.js) under node's own test runner.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const view = require('../src/studio/page/view.js');

test('a band covers what the window shows, cut at the picture\'s edges', () => {
  const band = { top: 100, height: 200, left: 50, width: 300, sourceWidth: 400, sourceHeight: 500 };
  const cases = [
    ['inside', [120, 280], [60, 340], true],
    ['exactly its edges', [100, 300], [50, 350], true],
    ['a row above', [99, 280], [60, 340], false],
    ['a row below', [120, 301], [60, 340], false],
    ['a column left', [120, 280], [49, 340], false],
    ['past the right edge of the picture', [120, 280], [60, 420], false],
    ['a whole-width band, the window wider than the picture', [120, 280], [0, 900], false],
  ];
  for (const [name, rows, columns, expected] of cases) {
    assert.equal(view.covers(band, rows, columns), expected, name);
  }
  const whole = { top: 0, height: 500, left: 0, width: 400, sourceWidth: 400, sourceHeight: 500 };
  assert.equal(view.covers(whole, [300, 900], [0, 900]), true, 'the window larger than the picture');
});
