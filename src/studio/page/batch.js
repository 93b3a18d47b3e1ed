// KUV Studio's pictures out: Export PNG (the picture after, as kuv-studio writes it through
// q0png's encoder) and Apply to all (a job of kuv-studio's that this page follows and may stop).
// Its pure rules are apart from the document, for node's test runner.
'use strict';

const kuvBatch = (() => {
  // The line under the progress bar.
  function countsText(status) {
    const total = status.start ? status.start.total : 0;
    const seen = status.done + status.skipped + status.failed;
    let text = seen + ' of ' + total + (total === 1 ? ' picture' : ' pictures') + ': ' +
      status.done + ' done, ' + status.skipped + ' skipped, ' + status.failed + ' failed';
    if (status.state === 'running' && status.current) {
      text += '; now ' + status.current;
    } else if (status.state === 'stopping') {
      text += '; stopping…';
    } else if (status.state === 'stopped') {
      text += '; stopped' + (status.stoppedAt ? ' (' + status.stoppedAt + ' not written)' : '');
    } else if (status.state === 'finished') {
      text += '; finished';
    }
    return text;
  }

  // The share of the pictures seen, 0 to 1.
  function progressOf(status) {
    const total = status.start ? status.start.total : 0;
    return total ? (status.done + status.skipped + status.failed) / total : 0;
  }

  function outcomeText(outcome) {
    return outcome.picture + (outcome.failed ? ' failed:' : ' skipped: ') + outcome.message;
  }

  // The names that `pattern` matches, "*" any run of characters and "?" one, letters in any
  // case (as kuv finds names written on DOS); null for an empty pattern: all of them.
  function matchingNames(names, pattern) {
    const text = pattern.trim();
    if (!text) {
      return null;
    }
    const escaped = text.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
    const rule = new RegExp('^' + escaped + '$', 'i');
    return names.filter((name) => rule.test(name));
  }

  const ENDED = ['stopped', 'finished', 'none'];

  // `page` is the page's one state (page.chosenPictures, where the picture browser sets it, are
  // the names Apply to all takes; else those the "only" field matches, or all); `tools` are the
  // page's own request, answer and question.
  function wire(page, { call, showResult, askToReplace, terminalText }) {
    const $ = (id) => document.getElementById(id);

    async function exportPng(event) {
      event.preventDefault();
      const output = $('png-output').value.trim();
      if (kuvCurves.unsavedText()) {
        showResult('Not exported: ' + kuvCurves.unsavedText(), true);
        return;
      }
      const ask = (replace) => call('/api/export-png', { settings: page.settings, output, replace })
        .then((response) => response.json());
      try {
        let written = await ask([]);
        if (written.confirm) {
          if (!(await askToReplace(written.confirm, 'Export PNG'))) {
            showResult('Not exported: the file is kept', false);
            return;
          }
          written = await ask(written.confirm.map((file) => file.file));
          if (written.confirm) {
            showResult('Not exported: the file changed meanwhile', true);
            return;
          }
        }
        showResult(terminalText(written.console) +
          (written.exitCode ? '\n(ended with exit code ' + written.exitCode + ')' : ''), written.exitCode !== 0);
      } catch (error) {
        showResult('Not exported: ' + error.message, true);
      }
    }

    let polling = false;
    function showStatus(status) {
      if (status.state === 'none') {
        return false;
      }
      const running = !ENDED.includes(status.state);
      $('batch-start').disabled = running;
      $('batch-stop').hidden = !running;
      $('batch-stop').disabled = status.state === 'stopping';
      $('batch-progress').hidden = false;
      $('batch-progress').value = progressOf(status);
      $('batch-counts').textContent = countsText(status);
      const list = $('batch-outcomes');
      for (const outcome of status.outcomes || []) {
        const item = document.createElement('li');
        item.textContent = outcomeText(outcome);
        item.className = outcome.failed ? 'failed' : 'skipped';
        list.append(item);
      }
      return running;
    }

    // One status request at a time, each bounded by the server, until the job ends.
    async function follow() {
      if (polling) {
        return;
      }
      polling = true;
      let from = 0;
      try {
        for (;;) {
          const status = await (await call('/api/batch?from=' + from)).json();
          from = status.next;
          if (!showStatus(status)) {
            break;
          }
          await new Promise((resolve) => setTimeout(resolve, 200));
        }
      } catch (error) {
        $('batch-counts').textContent = 'Apply to all: ' + error.message;
      } finally {
        polling = false;
      }
    }

    async function start(event) {
      event.preventDefault();
      // Nothing of the job before stays shown as if it were this one's.
      $('batch-counts').textContent = 'Starting…';
      $('batch-outcomes').textContent = '';
      $('batch-progress').value = 0;
      if (kuvCurves.unsavedText()) {
        $('batch-counts').textContent = 'Not started: ' + kuvCurves.unsavedText();
        return;
      }
      const body = { settings: page.settings, folder: $('batch-folder').value.trim() };
      const only = matchingNames((page.studio && page.studio.pictures) || [], $('batch-only').value);
      if (Array.isArray(page.chosenPictures) && page.chosenPictures.length) {
        body.pictures = page.chosenPictures.slice();
      } else if (only) {
        if (!only.length) {
          $('batch-counts').textContent = 'Not started: no picture of the folder matches ' + $('batch-only').value.trim();
          return;
        }
        body.pictures = only;
      }
      try {
        const started = await (await call('/api/batch', body)).json();
        $('batch-loop').textContent = started.loop;
        $('batch-parallel').textContent = started.parallel;
        $('batch-report').hidden = false;
        $('batch-counts').textContent = countsText({ start: started, done: 0, skipped: 0, failed: 0, state: 'running' });
        await follow();
      } catch (error) {
        $('batch-counts').textContent = 'Not started: ' + error.message;
      }
    }

    async function stop() {
      $('batch-stop').disabled = true;
      try {
        await call('/api/batch/stop', {});
      } catch (error) {
        $('batch-counts').textContent = 'Not stopped: ' + error.message;
      }
    }

    $('png-form').addEventListener('submit', exportPng);
    $('batch-form').addEventListener('submit', start);
    $('batch-stop').addEventListener('click', stop);
    // A job that runs on after a reload is followed again.
    follow();
  }

  return { countsText, progressOf, outcomeText, matchingNames, wire };
})();

if (typeof module === 'object') {
  module.exports = kuvBatch;
}
