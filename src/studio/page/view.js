// KUV Studio's view of the picture: fit or 1:1, the divider, side by side or after alone,
// panning and the keys. Its geometry is pure, apart from the document, so that node's test
// runner can hold it; the rest reads and changes the page's one state (`page.view`).
'use strict';

const kuvView = (() => {
  // A large picture at 1:1 is computed in a band of rows around what the window shows, so that
  // it stays fluid; panning beyond the band asks for the next one.
  const BAND_PIXELS = 2000000;
  function needsBand(picture) {
    return picture.width * picture.height > BAND_PIXELS;
  }
  // The visible span with a margin on each side, within the picture's `size`, at most `most`.
  function bandAround([top, bottom], size, most = Infinity) {
    const margin = Math.ceil((bottom - top) / 4);
    let first = Math.min(size - 1, Math.max(0, top - margin));
    let last = Math.max(first + 1, Math.min(size, bottom + margin));
    // The server renders at most state.renderPixels at once: the margins go first.
    if (last - first > most) {
      first = Math.min(size - 1, Math.max(0, top));
      last = Math.min(size, first + most);
    }
    return [first, last];
  }

  // The view a render asks for: a fit view as large as the window shows it (each half, side by
  // side), or at 1:1 the band around the visible rows and columns of a picture that needs one.
  // `screen`: the window's width and height in CSS pixels, its device pixel ratio, and at 1:1
  // the visible [first, last) rows and columns in picture pixels.
  function renderView(view, screen, picture, renderPixels) {
    const halves = view.layout === 'side' ? 2 : 1;
    const request = { scale: view.scale };
    if (view.scale === 'fit') {
      request.maxWidth = Math.max(16, Math.floor((screen.width - 8 * halves) / halves * screen.ratio));
      request.maxHeight = Math.max(16, Math.floor(screen.height * screen.ratio));
    } else if (needsBand(picture)) {
      request.rows = bandAround(screen.rows, picture.height,
        Math.max(1, Math.floor(renderPixels / picture.width)));
      request.columns = bandAround(screen.columns, picture.width);
    }
    return request;
  }

  // Whether a rendered `image` holds every visible row and column ([first, last), picture
  // pixels); the spans are cut at the picture's edges.
  function covers(image, [top, bottom], [left, right]) {
    const from = image.left || 0;
    return image.top <= top && image.top + image.height >= Math.min(bottom, image.sourceHeight) &&
      from <= left && from + image.width >= Math.min(right, image.sourceWidth);
  }

  // ---- The document's side.
  const $ = (id) => document.getElementById(id);
  let page = null;
  let hooks = null;        // {render, redraw}: from the page's spine
  let shown = null;        // the image last drawn
  let dividerMoved = false;
  let resizeTimer = 0;     // a fit view redrawn for the window's new size

  // Side by side at 1:1, before and after are two panes that scroll together; otherwise the
  // viewport scrolls the one picture.
  function panes() {
    return page.view.layout === 'side' && page.view.scale === 'full';
  }
  function scroller() {
    return panes() ? $('after-side') : $('viewport');
  }
  function visibleSpan(start, offset, length) {
    const ratio = window.devicePixelRatio || 1;
    const first = Math.max(0, start - (panes() ? 0 : offset)) * ratio;
    return [Math.floor(first), Math.ceil(first + length * ratio)];
  }
  function visibleRows() {
    const box = scroller();
    return visibleSpan(box.scrollTop, $('pair').offsetTop, box.clientHeight);
  }
  function visibleColumns() {
    const box = scroller();
    return visibleSpan(box.scrollLeft, $('pair').offsetLeft, box.clientWidth);
  }

  // The view asked for as the window shows it now.
  function request() {
    const viewport = $('viewport');
    const full = page.view.scale === 'full';
    return renderView(page.view, {
      width: viewport.clientWidth,
      height: viewport.clientHeight,
      ratio: window.devicePixelRatio || 1,
      rows: full ? visibleRows() : null,
      columns: full ? visibleColumns() : null,
    }, page.studio.picture, page.studio.renderPixels);
  }

  // Whether the window shows rows or columns at 1:1 that the image drawn does not hold.
  function wantsBand() {
    return page.view.scale === 'full' && Boolean(shown) && Boolean(page.studio && page.studio.picture) &&
      needsBand(page.studio.picture) && !covers(shown, visibleRows(), visibleColumns());
  }

  function resizing() {
    return Boolean(resizeTimer);
  }

  // At 1:1 the divider stays where it can be seen: moved past the visible part it stops at its
  // edge; left outside it by a scroll or a change of scale it moves to its middle.
  function keepDividerInView() {
    const view = page.view;
    const moved = dividerMoved;
    dividerMoved = false;
    if (view.scale !== 'full' || view.layout !== 'divider') {
      return;
    }
    const viewport = $('viewport');
    const pair = $('pair');
    const width = pair.offsetWidth;
    const left = viewport.scrollLeft - pair.offsetLeft;
    const right = left + viewport.clientWidth;
    const at = (view.divider / 100) * width;
    if (width > 0 && (at < left || at > right)) {
      const to = moved ? Math.min(right - 1, Math.max(left + 1, at)) : (left + right) / 2;
      view.divider = Math.min(100, Math.max(0, (to / width) * 100));
    }
  }

  // Sizes the canvases on the screen: fit scales them into the window, 1:1 gives each pixel of
  // the picture one pixel of the screen. `image`: the one just drawn, else the last.
  function layout(image) {
    shown = image || shown;
    if (!shown) {
      return;
    }
    const view = page.view;
    const viewport = $('viewport');
    const ratio = window.devicePixelRatio || 1;
    const halves = view.layout === 'side' ? 2 : 1;
    let width;
    let height;
    if (view.scale === 'full') {
      width = shown.sourceWidth / ratio;
      height = shown.sourceHeight / ratio;
    } else {
      const scale = Math.min((viewport.clientWidth - 8 * halves) / halves / shown.sourceWidth,
        viewport.clientHeight / shown.sourceHeight);
      width = Math.max(1, Math.floor(shown.sourceWidth * scale));
      height = Math.max(1, Math.floor(shown.sourceHeight * scale));
      document.body.classList.toggle('upscaled', width * ratio >= shown.width * 2);
    }
    for (const canvas of [$('before'), $('after')]) {
      canvas.style.width = width + 'px';
      canvas.style.height = height + 'px';
    }
    keepDividerInView();
    $('divider').style.left = view.divider + '%';
    $('after-side').style.clipPath = view.layout === 'divider' ? 'inset(0 0 0 ' + view.divider + '%)' : '';
    $('divider').setAttribute('aria-valuenow', String(Math.round(view.divider)));
  }

  // The bar's buttons and the body's classes as the view is.
  function showView() {
    const view = page.view;
    document.body.classList.toggle('scale-fit', view.scale === 'fit');
    document.body.classList.toggle('scale-full', view.scale === 'full');
    for (const name of ['divider', 'side', 'after']) {
      document.body.classList.toggle('layout-' + name, view.layout === name);
      $('layout-' + name).setAttribute('aria-pressed', String(view.layout === name));
    }
    $('scale-fit').setAttribute('aria-pressed', String(view.scale === 'fit'));
    $('scale-full').setAttribute('aria-pressed', String(view.scale === 'full'));
    $('show-before').setAttribute('aria-pressed', String(view.showBefore));
    $('after-side').querySelector('figcaption').textContent = view.showBefore ? 'before' : 'after';
  }

  // A change of the view: a new scale or layout is rendered anew, the picture before drawn in
  // place of after from what the page holds, anything else only laid out.
  function change(changed) {
    const view = page.view;
    dividerMoved = 'divider' in changed;
    const rerender = ('scale' in changed && changed.scale !== view.scale) ||
      ('layout' in changed && changed.layout !== view.layout);
    Object.assign(view, changed);
    showView();
    if (rerender) {
      hooks.render();
    } else if ('showBefore' in changed && shown) {
      hooks.redraw();
    } else {
      layout();
    }
  }

  function wireDivider() {
    const divider = $('divider');
    const pair = $('pair');
    const follow = (event) => {
      const box = pair.getBoundingClientRect();
      change({ divider: Math.min(100, Math.max(0, ((event.clientX - box.left) / box.width) * 100)) });
    };
    let dragging = false;
    const start = (event) => {
      dragging = true;
      event.target.setPointerCapture(event.pointerId);
      follow(event);
      event.preventDefault();
      event.stopPropagation();
    };
    divider.addEventListener('pointerdown', start);
    divider.addEventListener('pointermove', (event) => dragging && follow(event));
    divider.addEventListener('pointerup', () => { dragging = false; });
    divider.addEventListener('keydown', (event) => {
      const step = { ArrowLeft: -2, ArrowRight: 2, Home: -100, End: 100 }[event.key];
      if (step !== undefined) {
        event.preventDefault();
        change({ divider: Math.min(100, Math.max(0, page.view.divider + step)) });
      }
    });
    // At fit the picture needs no panning, so a drag anywhere on it moves the divider.
    pair.addEventListener('pointerdown', (event) => {
      if (page.view.layout === 'divider' && page.view.scale === 'fit' && event.target !== divider) {
        start(event);
        const move = (next) => follow(next);
        const up = () => {
          dragging = false;
          pair.removeEventListener('pointermove', move);
          pair.removeEventListener('pointerup', up);
        };
        pair.addEventListener('pointermove', move);
        pair.addEventListener('pointerup', up);
      }
    });
  }

  function wirePanning() {
    const viewport = $('viewport');
    const scrolled = () => {
      if (wantsBand()) {
        hooks.render();
      }
    };
    viewport.addEventListener('scroll', () => {
      scrolled();
      layout();
    });
    // The two panes show the same part of the picture, whichever of them is moved.
    const both = [$('before-side'), $('after-side')];
    for (const pane of both) {
      pane.addEventListener('scroll', () => {
        const other = both[pane === both[0] ? 1 : 0];
        if (other.scrollLeft !== pane.scrollLeft || other.scrollTop !== pane.scrollTop) {
          other.scrollLeft = pane.scrollLeft;
          other.scrollTop = pane.scrollTop;
        }
        scrolled();
      });
    }
    let from = null;
    viewport.addEventListener('pointerdown', (event) => {
      if (page.view.scale !== 'full' || event.target === $('divider')) {
        return;
      }
      from = { x: event.clientX, y: event.clientY, left: scroller().scrollLeft, top: scroller().scrollTop };
      viewport.setPointerCapture(event.pointerId);
      viewport.classList.add('panning');
    });
    viewport.addEventListener('pointermove', (event) => {
      if (from) {
        scroller().scrollLeft = from.left - (event.clientX - from.x);
        scroller().scrollTop = from.top - (event.clientY - from.y);
      }
    });
    const stop = () => {
      from = null;
      viewport.classList.remove('panning');
    };
    viewport.addEventListener('pointerup', stop);
    viewport.addEventListener('pointercancel', stop);
  }

  function wireKeys() {
    document.addEventListener('keydown', (event) => {
      const typing = kuvPage.takesText(event.target) || event.target.tagName === 'SELECT';
      if (typing || event.ctrlKey || event.metaKey || event.altKey) {
        return;
      }
      const action = {
        b: { showBefore: !page.view.showBefore }, f: { scale: 'fit' }, 1: { scale: 'full' },
        d: { layout: 'divider' }, s: { layout: 'side' }, a: { layout: 'after' },
      }[event.key.toLowerCase()];
      if (action) {
        event.preventDefault();
        change(action);
      }
    });
  }

  // Wires the bar, the divider, panning, the keys and the window's size to `thePage` (its
  // `view`, `studio`); `theHooks.render()` asks for a render, `theHooks.redraw()` draws the
  // last one again.
  function build(thePage, theHooks) {
    page = thePage;
    hooks = theHooks;
    showView();
    $('scale-fit').addEventListener('click', () => change({ scale: 'fit' }));
    $('scale-full').addEventListener('click', () => change({ scale: 'full' }));
    for (const name of ['divider', 'side', 'after']) {
      $('layout-' + name).addEventListener('click', () => change({ layout: name }));
    }
    $('show-before').addEventListener('click', () => change({ showBefore: !page.view.showBefore }));
    wireDivider();
    wirePanning();
    wireKeys();
    window.addEventListener('resize', () => {
      layout();
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(() => {
        resizeTimer = 0;
        if (page.view.scale === 'fit') {
          hooks.render();
        }
      }, 150);
    });
  }

  return {
    needsBand, bandAround, renderView, covers,
    build, request, wantsBand, resizing, layout, change,
  };
})();

if (typeof module === 'object') {
  module.exports = kuvView;
}
