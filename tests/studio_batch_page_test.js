// The pure rules of the page's pictures out (src/studio/page/batch.js) under node's test runner.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const batch = require('../src/studio/page/batch.js');

test('the counts and the bar say how far a job is', () => {
  const start = { total: 4 };
  const cases = [
    [{ state: 'running', current: 'b.q0', done: 1, skipped: 0, failed: 0 },
      '1 of 4 pictures: 1 done, 0 skipped, 0 failed; now b.q0', 0.25],
    [{ state: 'stopping', current: 'c.q0', done: 1, skipped: 1, failed: 0 },
      '2 of 4 pictures: 1 done, 1 skipped, 0 failed; stopping…', 0.5],
    [{ state: 'stopped', stoppedAt: 'c.q0', done: 1, skipped: 1, failed: 0 },
      '2 of 4 pictures: 1 done, 1 skipped, 0 failed; stopped (c.q0 not written)', 0.5],
    [{ state: 'finished', done: 2, skipped: 1, failed: 1 },
      '4 of 4 pictures: 2 done, 1 skipped, 1 failed; finished', 1],
  ];
  for (const [status, text, share] of cases) {
    assert.equal(batch.countsText({ start, ...status }), text);
    assert.equal(batch.progressOf({ start, ...status }), share);
  }
  assert.equal(batch.countsText({ start: { total: 1 }, state: 'finished', done: 1, skipped: 0, failed: 0 }),
    '1 of 1 picture: 1 done, 0 skipped, 0 failed; finished');
  assert.equal(batch.progressOf({ start: { total: 0 }, done: 0, skipped: 0, failed: 0 }), 0);
});

test('each picture not written is named with its reason', () => {
  assert.equal(batch.outcomeText({ picture: 'a.q0', failed: true, message: ' error: Abnormal end of a.q0' }),
    'a.q0 failed: error: Abnormal end of a.q0');
  assert.equal(batch.outcomeText({ picture: 'd.png', failed: false, message: 'kuv reads Q0 images' }),
    'd.png skipped: kuv reads Q0 images');
});

test('a console is shown as a terminal shows it', () => {
  const rules = require('../src/studio/page/rules.js');
  assert.equal(rules.terminalText('KUV\r\n   2 line(s) left\r   1 line(s) left\r\r\n\x07 error: x\r\n'),
    'KUV\n\n error: x');
  assert.equal(rules.terminalText(undefined), '');
});

test('the "only" field chooses pictures by name', () => {
  const names = ['Chart.Q0', 'chart2.q0', 'noise.q0', 'snap.png', 'a+b (1).q0'];
  const cases = [
    ['', null],
    ['  ', null],
    ['chart*', ['Chart.Q0', 'chart2.q0']],
    ['*.png', ['snap.png']],
    ['chart?.q0', ['chart2.q0']],
    ['a+b (1).q0', ['a+b (1).q0']],
    ['nothing*', []],
  ];
  for (const [pattern, expected] of cases) {
    assert.deepEqual(batch.matchingNames(names, pattern), expected, pattern);
  }
});
