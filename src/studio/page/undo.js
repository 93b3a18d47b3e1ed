// KUV Studio's Undo and Redo buttons and keys over the page's settings (history.js keeps the
// steps). A step is committed where a change is complete: a slider let go, a typed value
// committed, an entry chosen, a box ticked, a control reset, Reset all.
'use strict';

const kuvUndo = (() => {
  const $ = (id) => document.getElementById(id);
  const { startHistory, commitSettings, undoStep, redoStep, canUndo, canRedo, historyKey } = kuvHistory;
  let page = null;
  let kept = null;

  function showButtons() {
    $('undo').setAttribute('aria-disabled', String(!canUndo(kept)));
    $('redo').setAttribute('aria-disabled', String(!canRedo(kept)));
  }

  function commit() {
    kept = commitSettings(kept, page.settings);
    showButtons();
  }

  // A change not yet committed (a value still being typed) is a step of its own first.
  function go(step) {
    commit();
    const moved = step(kept);
    if (moved !== kept) {
      kept = moved;
      page.useSettings(JSON.parse(JSON.stringify(kept.present)));
    }
    showButtons();
  }

  // The arrow keys step a typed value at once: each press is a committed value.
  const STEP_KEYS = ['ArrowUp', 'ArrowDown'];

  // Wires the buttons and keys for `shared`, the page's one state, whose settings now are the
  // first step. Listened for on the document, so each control's own handler has run first.
  function wire(shared) {
    page = shared;
    kept = startHistory(page.settings);
    page.commit = commit;
    $('undo').addEventListener('click', () => go(undoStep));
    $('redo').addEventListener('click', () => go(redoStep));
    document.addEventListener('change', commit);
    document.addEventListener('dblclick', commit);
    document.addEventListener('click', (event) => event.target.id === 'reset-all' && commit());
    document.addEventListener('keydown', (event) => {
      if (STEP_KEYS.includes(event.key) && kuvPage.takesText(event.target)) {
        commit();
        return;
      }
      const asked = historyKey(event, kuvPage.takesText(event.target));
      if (asked) {
        event.preventDefault();
        go(asked === 'undo' ? undoStep : redoStep);
      }
    });
    showButtons();
  }

  return { wire };
})();
