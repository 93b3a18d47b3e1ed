// KUV Studio's Undo and Redo buttons and keys over the page's settings (history.js keeps the
// steps). A step is committed wherever the person ends an action: a pointer or a key let go
// (a slider's drag is one step), a click, a typed value committed (Enter, Tab, a click away),
// an entry chosen. Whatever control changed the settings, no part of the page needs to say so.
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

  // In a field of text only these keys end a change: they step its value at once.
  const STEP_KEYS = ['ArrowUp', 'ArrowDown'];

  // Wires the buttons and keys for `shared`, the page's one state, whose settings now are the
  // first step. Listened for on the document, so each control's own handler has run first.
  function wire(shared) {
    page = shared;
    kept = startHistory(page.settings);
    $('undo').addEventListener('click', () => go(undoStep));
    $('redo').addEventListener('click', () => go(redoStep));
    for (const ending of ['change', 'click', 'dblclick', 'pointerup']) {
      document.addEventListener(ending, commit);
    }
    document.addEventListener('keyup', (event) => {
      if (!kuvPage.takesText(event.target) || STEP_KEYS.includes(event.key)) {
        commit();
      }
    });
    document.addEventListener('keydown', (event) => {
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
