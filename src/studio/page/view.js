// KUV Studio's view of the picture: fit or a zoom (25 % to 400 %), the divider, side by side or
// after alone, panning and the keys. Its geometry is pure, apart from the document, so that node's test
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

  // The zooms besides fit, screen pixels per picture pixel. Below 1 the picture is reduced
  // (each pixel of the reduced copy one screen pixel, as the fit view reduces it); above, each
  // picture pixel is drawn as a square.
  const ZOOMS = [0.25, 0.5, 1, 2, 4];
  function reductionOf(zoom) {
    return zoom < 1 ? Math.round(1 / zoom) : 1;
  }
  // The size of the picture reduced `factor` times, as the server reduces it (rounded up).
  function reducedSize(picture, factor) {
    return { width: Math.ceil(picture.width / factor), height: Math.ceil(picture.height / factor) };
  }
  // The zoom one step in (`direction` 1) or out (-1) from `current` ('fit' or a zoom): the next
  // of ZOOMS; from fit, the first beyond fit's own scale (`fitScale`, screen pixels per picture
  // pixel), fit again when there is none.
  function zoomStep(current, fitScale, direction) {
    if (current === 'fit') {
      const beyond = ZOOMS.filter((zoom) => (direction > 0 ? zoom > fitScale : zoom < fitScale));
      return beyond.length ? beyond[direction > 0 ? 0 : beyond.length - 1] : 'fit';
    }
    const at = ZOOMS.indexOf(current);
    return ZOOMS[Math.min(ZOOMS.length - 1, Math.max(0, at + direction))];
  }

  // The view a render asks for: a fit view as large as the window shows it (each half, side by
  // side); at a zoom of 1 and above the picture, or the band around the visible rows and
  // columns of a picture that needs one; below 1 the picture reduced, or such a band of that.
  // `screen`: the window's width and height in CSS pixels, its device pixel ratio, and at a
  // zoom the visible [first, last) rows and columns of the canvas's pixels.
  function renderView(view, screen, picture, renderPixels) {
    const halves = view.layout === 'side' ? 2 : 1;
    if (view.scale === 'fit') {
      return {
        scale: 'fit',
        maxWidth: Math.max(16, Math.floor((screen.width - 8 * halves) / halves * screen.ratio)),
        maxHeight: Math.max(16, Math.floor(screen.height * screen.ratio)),
      };
    }
    const factor = reductionOf(view.zoom || 1);
    const request = factor > 1 ? { scale: 'fit', reduce: factor } : { scale: 'full' };
    const shown = reducedSize(picture, factor);
    if (needsBand(shown)) {
      request.rows = bandAround(screen.rows, shown.height, Math.max(1, Math.floor(renderPixels / shown.width)));
      request.columns = bandAround(screen.columns, shown.width);
    }
    return request;
  }

  // The canvas's own size for a rendered `image`: the fit view's pixels, the picture's at a zoom
  // of 1 and above, the reduced picture's below (a band is drawn where it lies in it).
  function canvasSize(view, image) {
    if (view.scale === 'fit') {
      return { width: image.width, height: image.height };
    }
    return reducedSize({ width: image.sourceWidth, height: image.sourceHeight }, reductionOf(view.zoom || 1));
  }
  // Canvas pixels per CSS pixel at a zoom: each canvas pixel is zoom x reduction screen pixels.
  function canvasPerCss(zoom, ratio) {
    return ratio / (zoom * reductionOf(zoom));
  }

  // The picture pixel {x, y} a client point shows on a canvas laid out at `box` (its client
  // rectangle) that shows the whole picture (`picture`: its width and height); null outside.
  function pictureAt(box, point, picture) {
    const x = Math.floor(((point.x - box.left) / box.width) * picture.width);
    const y = Math.floor(((point.y - box.top) / box.height) * picture.height);
    return x >= 0 && y >= 0 && x < picture.width && y < picture.height ? { x, y } : null;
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
  let hooks = null;        // {render, redraw, laidOut}: from the page's spine
  let shown = null;        // the image last drawn
  let dividerMoved = false;
  let resizeTimer = 0;     // a fit view redrawn for the window's new size
  let pointer = null;      // the client point over the picture, for zooming about it
  let pressed = null;      // where a press began, and whether it has since become a drag

  // Side by side at 1:1, before and after are two panes that scroll together; otherwise the
  // viewport scrolls the one picture.
  function panes() {
    return page.view.layout === 'side' && page.view.scale === 'full';
  }
  function scroller() {
    return panes() ? $('after-side') : $('viewport');
  }
  function visibleSpan(start, offset, length) {
    const scale = canvasPerCss(page.view.zoom || 1, window.devicePixelRatio || 1);
    const first = Math.max(0, start - (panes() ? 0 : offset)) * scale;
    return [Math.floor(first), Math.ceil(first + length * scale)];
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

  // Sizes the canvases on the screen: fit scales them into the window, a zoom gives each canvas
  // pixel zoom x reduction screen pixels. `image`: the one just drawn, else the last.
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
      const size = canvasSize(view, shown);
      const scale = canvasPerCss(view.zoom || 1, ratio);
      width = size.width / scale;
      height = size.height / scale;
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
    hooks.laidOut();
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
    for (const [id, zoom] of ZOOM_BUTTONS) {
      $(id).setAttribute('aria-pressed', String(view.scale === 'full' && (view.zoom || 1) === zoom));
    }
    $('scale-fit').setAttribute('aria-pressed', String(view.scale === 'fit'));
    $('show-before').setAttribute('aria-pressed', String(view.showBefore));
    $('after-side').querySelector('figcaption').textContent = view.showBefore ? 'before' : 'after';
  }

  // The canvas a client point lies on, and where on it as fractions of its size; without a
  // point on a canvas, the middle of what the window shows, on the after canvas. Null while no
  // canvas is laid out.
  function anchorAt(point) {
    const on = point && [$('after'), $('before')].find((canvas) => {
      const box = canvas.getBoundingClientRect();
      return box.width > 0 && point.x >= box.left && point.x < box.right && point.y >= box.top &&
        point.y < box.bottom;
    });
    const canvas = on || $('after');
    const box = canvas.getBoundingClientRect();
    if (!box.width || !box.height) {
      return null;
    }
    const frame = scroller().getBoundingClientRect();
    const at = on ? point : { x: frame.left + scroller().clientWidth / 2, y: frame.top + scroller().clientHeight / 2 };
    return { canvas, point: at, across: (at.x - box.left) / box.width, down: (at.y - box.top) / box.height };
  }
  // Scrolls so that the anchor's place on its canvas lies under its client point again.
  function keepAnchor(anchor) {
    const box = anchor.canvas.getBoundingClientRect();
    const scrolled = scroller();
    scrolled.scrollLeft += box.left + anchor.across * box.width - anchor.point.x;
    scrolled.scrollTop += box.top + anchor.down * box.height - anchor.point.y;
  }

  // A change of the view: a new scale, zoom or layout is rendered anew (a zoom about `point`,
  // a client point, or the picture's middle), the picture before drawn in place of after from
  // what the page holds, anything else only laid out.
  function change(changed, point) {
    const view = page.view;
    dividerMoved = 'divider' in changed;
    const next = Object.assign({}, view, changed);
    const rescaled = next.scale !== view.scale || (next.scale === 'full' && next.zoom !== view.zoom);
    const rerender = rescaled || next.layout !== view.layout;
    const anchor = rescaled && shown && next.scale === 'full' ? anchorAt(point) : null;
    Object.assign(view, changed);
    showView();
    if (anchor) {
      layout();
      keepAnchor(anchor);
    }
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
    // At fit the picture needs no panning, so a drag anywhere on it moves the divider; a click
    // that does not move is left to the readout, which pins the point.
    pair.addEventListener('pointerdown', (event) => {
      if (page.view.layout === 'divider' && page.view.scale === 'fit' && event.target !== divider) {
        const move = (next) => {
          if (dragging) {
            follow(next);
          } else if (pressed && pressed.dragged) {
            start(next);
          }
        };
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

  // The scale the fit view shows the picture at, screen pixels per picture pixel.
  function fitScale() {
    const box = $('after').getBoundingClientRect();
    const picture = page.studio && page.studio.picture;
    if (page.view.scale !== 'fit' || !picture || !box.width) {
      const viewport = $('viewport');
      const halves = page.view.layout === 'side' ? 2 : 1;
      return picture ? Math.min((viewport.clientWidth - 8 * halves) / halves / picture.width,
        viewport.clientHeight / picture.height) * (window.devicePixelRatio || 1) : 1;
    }
    return (box.width * (window.devicePixelRatio || 1)) / picture.width;
  }
  function zoomChange(level) {
    return level === 'fit' ? { scale: 'fit' } : { scale: 'full', zoom: level };
  }
  // One zoom step in or out about `point` (a client point; the picture's middle when null).
  function stepZoom(direction, point) {
    const current = page.view.scale === 'fit' ? 'fit' : page.view.zoom || 1;
    change(zoomChange(zoomStep(current, fitScale(), direction)), point);
  }

  function wireKeys() {
    document.addEventListener('keydown', (event) => {
      if (kuvPage.keepsKeys(event.target) || event.ctrlKey || event.metaKey || event.altKey) {
        return;
      }
      if (event.key === '+' || event.key === '=' || event.key === '-') {
        event.preventDefault();
        stepZoom(event.key === '-' ? -1 : 1, pointer);
        return;
      }
      const action = {
        b: { showBefore: !page.view.showBefore }, f: { scale: 'fit' }, 1: { scale: 'full', zoom: 1 },
        d: { layout: 'divider' }, s: { layout: 'side' }, a: { layout: 'after' },
      }[event.key.toLowerCase()];
      if (action) {
        event.preventDefault();
        change(action, pointer);
      }
    });
  }

  // Ctrl with the wheel (a pinch on a touchpad) zooms about the pointer, a step for each notch;
  // the wheel alone scrolls, as everywhere.
  function wireWheel() {
    let travel = 0;
    $('viewport').addEventListener('wheel', (event) => {
      if (!event.ctrlKey && !event.metaKey) {
        return;
      }
      event.preventDefault();
      travel += event.deltaMode === 0 ? event.deltaY : event.deltaY * 40;
      if (Math.abs(travel) >= 40) {
        stepZoom(travel < 0 ? 1 : -1, { x: event.clientX, y: event.clientY });
        travel = 0;
      }
    }, { passive: false });
  }

  // Where the pointer is over the picture, and whether a press has become a drag.
  function wirePointer() {
    const viewport = $('viewport');
    viewport.addEventListener('pointermove', (event) => {
      pointer = { x: event.clientX, y: event.clientY };
      if (pressed && Math.hypot(event.clientX - pressed.x, event.clientY - pressed.y) >= 4) {
        pressed.dragged = true;
      }
    });
    viewport.addEventListener('pointerleave', () => { pointer = null; });
    viewport.addEventListener('pointerdown', (event) => {
      pressed = { x: event.clientX, y: event.clientY, dragged: false };
    }, { capture: true });
  }

  // The picture pixel under a client point, on whichever canvas lies there; null elsewhere.
  function pictureAtClient(point) {
    const picture = page.studio && page.studio.picture;
    if (!picture || !shown) {
      return null;
    }
    for (const canvas of [$('after'), $('before')]) {
      const box = canvas.getBoundingClientRect();
      const at = box.width > 0 && canvas.offsetParent !== null ? pictureAt(box, point, picture) : null;
      if (at) {
        return at;
      }
    }
    return null;
  }
  // Whether the press that ends now moved far enough to be a drag (a pan, the divider's move).
  function dragged() {
    return Boolean(pressed && pressed.dragged);
  }

  const ZOOM_BUTTONS = [['zoom-25', 0.25], ['zoom-50', 0.5], ['scale-full', 1], ['zoom-200', 2], ['zoom-400', 4]];

  // Wires the bar, the divider, panning, zooming, the keys and the window's size to `thePage`
  // (its `view`, `studio`); `theHooks.render()` asks for a render, `theHooks.redraw()` draws
  // the last one again, `theHooks.laidOut()` hears that the canvases moved.
  function build(thePage, theHooks) {
    page = thePage;
    hooks = Object.assign({ laidOut: () => {} }, theHooks);
    showView();
    $('scale-fit').addEventListener('click', () => change({ scale: 'fit' }));
    for (const [id, zoom] of ZOOM_BUTTONS) {
      $(id).addEventListener('click', () => change({ scale: 'full', zoom }));
    }
    for (const name of ['divider', 'side', 'after']) {
      $('layout-' + name).addEventListener('click', () => change({ layout: name }));
    }
    $('show-before').addEventListener('click', () => change({ showBefore: !page.view.showBefore }));
    wirePointer();
    wireDivider();
    wirePanning();
    wireKeys();
    wireWheel();
    window.addEventListener('resize', () => {
      layout();
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(() => {
        resizeTimer = 0;
        // A fit view is made for the window's size; a zoomed one may now show rows beyond its band.
        if (page.view.scale === 'fit' || wantsBand()) {
          hooks.render();
        }
      }, 150);
    });
  }

  return {
    ZOOMS, needsBand, bandAround, renderView, covers, reductionOf, zoomStep, canvasSize, canvasPerCss,
    pictureAt,
    build, request, wantsBand, resizing, layout, change, pictureAtClient, dragged,
  };
})();

if (typeof module === 'object') {
  module.exports = kuvView;
}
