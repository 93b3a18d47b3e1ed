// The page's undo and redo (src/studio/page/history.js) under node's own test runner.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const history = require('../src/studio/page/history.js');
const { emptySettings } = require('../src/studio/page/rules.js');

function settingsWith(change) {
  const settings = emptySettings();
  change(settings);
  return settings;
}
const states = [
  emptySettings(),
  settingsWith((s) => { s.procedure = 'WARM'; }),
  settingsWith((s) => { s.procedure = 'WARM'; s.g.v = '1.4'; }),
  settingsWith((s) => { s.procedure = 'WARM'; s.g.v = '1.4'; s.t = 'poster'; s.f = true; }),
];

test('undo walks back through every committed step and redo forward again', () => {
  let kept = history.startHistory(states[0]);
  for (const settings of states.slice(1)) {
    kept = history.commitSettings(kept, settings);
  }
  for (let at = states.length - 2; at >= 0; at--) {
    kept = history.undoStep(kept);
    assert.deepEqual(kept.present, states[at], 'undone to ' + at);
  }
  assert.equal(history.canUndo(kept), false);
  assert.equal(history.undoStep(kept), kept, 'nothing before the first');
  for (let at = 1; at < states.length; at++) {
    kept = history.redoStep(kept);
    assert.deepEqual(kept.present, states[at], 'redone to ' + at);
  }
  assert.equal(history.canRedo(kept), false);
  assert.equal(history.redoStep(kept), kept, 'nothing after the last');
});

test('a new change drops what was undone; the same settings again are no step', () => {
  let kept = history.startHistory(states[0]);
  kept = history.commitSettings(kept, states[1]);
  kept = history.commitSettings(kept, states[2]);
  assert.equal(history.commitSettings(kept, JSON.parse(JSON.stringify(states[2]))), kept);
  kept = history.undoStep(kept);
  assert.equal(history.canRedo(kept), true);
  kept = history.commitSettings(kept, states[3]);
  assert.equal(history.canRedo(kept), false);
  assert.deepEqual(history.undoStep(kept).present, states[1]);
});

test('only the newest steps are kept, and each as it was committed', () => {
  const steps = 3;
  let kept = history.startHistory(states[0], steps);
  const live = emptySettings();
  for (let level = 2; level <= 8; level++) {
    live.q.rgb = String(level);
    kept = history.commitSettings(kept, live);  // the page goes on changing its own object
  }
  live.q.rgb = 'changed after';
  assert.equal(kept.present.q.rgb, '8');
  const undone = [];
  while (history.canUndo(kept)) {
    kept = history.undoStep(kept);
    undone.push(kept.present.q.rgb);
  }
  assert.deepEqual(undone, ['7', '6', '5']);
  assert.equal(history.STEPS, 100);
});

test('Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, never while typing', () => {
  const cases = [
    [{ key: 'z', ctrlKey: true }, false, 'undo'],
    [{ key: 'z', metaKey: true }, false, 'undo'],
    [{ key: 'Z', ctrlKey: true, shiftKey: true }, false, 'redo'],
    [{ key: 'y', ctrlKey: true }, false, 'redo'],
    [{ key: 'z', ctrlKey: true }, true, ''],
    [{ key: 'y', ctrlKey: true }, true, ''],
    [{ key: 'z' }, false, ''],
    [{ key: 'z', ctrlKey: true, altKey: true }, false, ''],
    [{ key: 'Y', ctrlKey: true, shiftKey: true }, false, ''],
    [{ key: 'x', ctrlKey: true }, false, ''],
  ];
  for (const [event, typing, expected] of cases) {
    assert.equal(history.historyKey(event, typing), expected, JSON.stringify(event) + (typing ? ' typing' : ''));
  }
});
