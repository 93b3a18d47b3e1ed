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

test('a zoom steps through the levels, and from fit to the first beyond its own scale', () => {
  const cases = [
    [1, 0.97, 1, 2], [1, 1.03, 1, 2], [2, 0.5, 1, 4], [4, 0.5, 1, 4], [4, 0.5, -1, 2], [0.25, 3, -1, 0.25],
    [0.5, 3, -1, 0.25], ['fit', 1.6, 1, 2], ['fit', 1.6, -1, 1], ['fit', 2, 1, 4], ['fit', 2, -1, 1],
    ['fit', 0.1, -1, 'fit'], ['fit', 0.1, 1, 0.25], ['fit', 5, 1, 'fit'], ['fit', 5, -1, 4],
  ];
  for (const [current, fitScale, direction, expected] of cases) {
    assert.equal(view.zoomStep(current, fitScale, direction), expected, [current, fitScale, direction].join(' '));
  }
});

test('below 100 % a view asks for the picture reduced, in bands when it is large', () => {
  const screen = { width: 1000, height: 600, ratio: 1, rows: [100, 700], columns: [50, 1050] };
  const cases = [
    ['25 % of a small picture, whole', 0.25, { width: 640, height: 400 }, { scale: 'fit', reduce: 4 }],
    ['50 % of a photo: a band of the reduced copy', 0.5, { width: 4000, height: 3000 },
      { scale: 'fit', reduce: 2, rows: [0, 850], columns: [0, 1300] }],
    ['25 % of a photo fits a render whole', 0.25, { width: 4000, height: 3000 }, { scale: 'fit', reduce: 4 }],
    ['200 % of a photo: a band of its pixels', 2, { width: 4000, height: 3000 },
      { scale: 'full', rows: [0, 850], columns: [0, 1300] }],
    ['400 % of a small picture, whole', 4, { width: 640, height: 400 }, { scale: 'full' }],
  ];
  for (const [name, zoom, picture, expected] of cases) {
    assert.deepEqual(view.renderView({ scale: 'full', zoom, layout: 'divider' }, screen, picture, 4096 * 4096),
      expected, name);
  }
});

test('the canvas holds the picture, or its reduced copy, and shows each of its pixels as the zoom says', () => {
  const image = { width: 100, height: 50, sourceWidth: 4001, sourceHeight: 3001 };
  const cases = [
    [{ scale: 'fit' }, { width: 100, height: 50 }],
    [{ scale: 'full', zoom: 1 }, { width: 4001, height: 3001 }],
    [{ scale: 'full', zoom: 4 }, { width: 4001, height: 3001 }],
    [{ scale: 'full', zoom: 0.5 }, { width: 2001, height: 1501 }],
    [{ scale: 'full', zoom: 0.25 }, { width: 1001, height: 751 }],
  ];
  for (const [shown, size] of cases) {
    assert.deepEqual(view.canvasSize(shown, image), size, JSON.stringify(shown));
  }
  // Canvas pixels per CSS pixel: a zoom's square of screen pixels for each, one below 100 %.
  assert.deepEqual([[1, 1], [2, 1], [4, 2], [0.5, 1], [0.25, 2], [1, 2]].map(([zoom, ratio]) => view.canvasPerCss(zoom, ratio)),
    [1, 0.5, 0.5, 1, 2, 2]);
});

test('a client point names the picture pixel under it, and none outside the canvas', () => {
  const box = { left: 10.5, top: 20, width: 1280, height: 800 };
  const picture = { width: 640, height: 400 };
  const cases = [
    [{ x: 10.5, y: 20 }, { x: 0, y: 0 }],
    [{ x: 12.4, y: 21.9 }, { x: 0, y: 0 }],
    [{ x: 12.5, y: 22 }, { x: 1, y: 1 }],
    [{ x: 1290.4, y: 819.9 }, { x: 639, y: 399 }],
    [{ x: 1290.5, y: 300 }, null],
    [{ x: 10.4, y: 300 }, null],
    [{ x: 100, y: 19.9 }, null],
    [{ x: 100, y: 820 }, null],
  ];
  for (const [point, expected] of cases) {
    assert.deepEqual(view.pictureAt(box, point, picture), expected, JSON.stringify(point));
  }
  // At fit, a canvas smaller than the picture: each screen pixel stands for several.
  assert.deepEqual(view.pictureAt({ left: 0, top: 0, width: 320, height: 200 }, { x: 319.9, y: 100 }, picture),
    { x: 639, y: 200 });
});
