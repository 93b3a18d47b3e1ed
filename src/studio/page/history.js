// KUV Studio's undo and redo: the settings committed so far, as pure functions of a history
// record that node's test runner can hold. A history is never changed in place.
'use strict';

const kuvHistory = (() => {
  // Steps kept behind the present: older ones are forgotten first.
  const STEPS = 100;

  const copyOf = (settings) => JSON.parse(JSON.stringify(settings));
  // Settings are plain JSON: their text compares them.
  const sameSettings = (one, other) => JSON.stringify(one) === JSON.stringify(other);

  // A history whose present is `settings`, with nothing to undo or redo.
  function startHistory(settings, steps = STEPS) {
    return { past: [], present: copyOf(settings), future: [], steps };
  }

  // `settings` as the new present, the old one a step back; whatever was undone is dropped.
  // Settings equal to the present leave the history as it is, so a commit may be asked often.
  function commitSettings(history, settings) {
    if (sameSettings(history.present, settings)) {
      return history;
    }
    const past = [...history.past, history.present].slice(-history.steps);
    return { ...history, past, present: copyOf(settings), future: [] };
  }

  const canUndo = (history) => history.past.length > 0;
  const canRedo = (history) => history.future.length > 0;

  // One step back (or forward); at either end the history is returned unchanged.
  function undoStep(history) {
    if (!canUndo(history)) {
      return history;
    }
    return {
      ...history,
      past: history.past.slice(0, -1),
      present: history.past[history.past.length - 1],
      future: [history.present, ...history.future],
    };
  }
  function redoStep(history) {
    if (!canRedo(history)) {
      return history;
    }
    return {
      ...history,
      past: [...history.past, history.present],
      present: history.future[0],
      future: history.future.slice(1),
    };
  }

  // What a key press asks of the history: 'undo', 'redo' or '' (`key`, and which of Ctrl or
  // Command and Shift are held, as a keydown event gives them). A field the person types in
  // keeps these keys for the browser's own undo of its text.
  function historyKey(event, typing) {
    if (typing || !(event.ctrlKey || event.metaKey) || event.altKey) {
      return '';
    }
    const key = event.key.toLowerCase();
    if (key === 'z') {
      return event.shiftKey ? 'redo' : 'undo';
    }
    return key === 'y' && !event.shiftKey ? 'redo' : '';
  }

  return {
    STEPS, startHistory, commitSettings, canUndo, canRedo, undoStep, redoStep, historyKey, sameSettings,
  };
})();

if (typeof module === 'object') {
  module.exports = kuvHistory;
}
