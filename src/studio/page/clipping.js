// KUV Studio's clipping marks: the pixels of kuv's picture after where a channel is at 0 or
// 255, drawn on a canvas of their own over the after picture, which stays kuv's bytes.
'use strict';

const kuvClipping = (() => {
  // A marked pixel shows each clipped channel turned over (255 as 0, 0 as 255) and keeps the
  // others: the mark always differs from the pixel beneath in the channel that clips, where a
  // fixed colour would vanish on a pixel of that colour. Unclipped pixels stay transparent.
  const turned = (value) => (value === 0 ? 255 : value === 255 ? 0 : value);

  // RGBA marks (4 bytes a pixel) for `rgb`, kuv's bytes (3 a pixel), as a Uint8ClampedArray.
  function clipMarks(rgb) {
    const marks = new Uint8ClampedArray((rgb.length / 3) * 4);
    for (let from = 0, to = 0; from + 2 < rgb.length; from += 3, to += 4) {
      const red = rgb[from];
      const green = rgb[from + 1];
      const blue = rgb[from + 2];
      if (red !== turned(red) || green !== turned(green) || blue !== turned(blue)) {
        marks[to] = turned(red);
        marks[to + 1] = turned(green);
        marks[to + 2] = turned(blue);
        marks[to + 3] = 255;
      }
    }
    return marks;
  }

  const $ = (id) => document.getElementById(id);
  let shown = false;
  let page = null;

  // The marks lie exactly on the after canvas, whatever size the layout gives it.
  function fitToAfter() {
    const after = $('after');
    const marks = $('clip-marks');
    marks.style.left = after.offsetLeft + 'px';
    marks.style.top = after.offsetTop + 'px';
    marks.style.width = after.offsetWidth + 'px';
    marks.style.height = after.offsetHeight + 'px';
    marks.style.imageRendering = getComputedStyle(after).imageRendering;
  }

  // Called with each picture drawn on the after canvas: `image` as the render describes it,
  // `after` kuv's RGB bytes of it, or null where the canvas shows the picture before; `width`
  // and `height` the canvas's size in pixels.
  function paint(image, after, width, height) {
    const marks = $('clip-marks');
    marks.hidden = !shown || !after;
    $('clipping-legend').hidden = !shown;
    $('clipping-reduced').hidden = !image.reduced;
    if (marks.hidden) {
      return;  // drawn afresh when shown
    }
    if (marks.width !== width || marks.height !== height) {
      marks.width = width;
      marks.height = height;
    }
    const context = marks.getContext('2d');
    context.clearRect(0, 0, marks.width, marks.height);
    context.putImageData(new ImageData(clipMarks(after), image.width, image.height), image.left || 0, image.top || 0);
    fitToAfter();
  }

  function setShown(on) {
    shown = on;
    $('show-clipping').setAttribute('aria-pressed', String(on));
    page.redraw();
  }

  // Wires the toggle and its key (C) for `shared`, the page's one state.
  function wire(shared) {
    page = shared;
    $('show-clipping').addEventListener('click', () => setShown(!shown));
    document.addEventListener('keydown', (event) => {
      if (!kuvPage.keepsKeys(event.target) && !event.ctrlKey && !event.metaKey && !event.altKey && event.key.toLowerCase() === 'c') {
        event.preventDefault();
        setShown(!shown);
      }
    });
    new ResizeObserver(fitToAfter).observe($('after'));
    window.addEventListener('resize', fitToAfter);
  }

  return { clipMarks, paint, wire, shown: () => shown };
})();

if (typeof module === 'object') {
  module.exports = kuvClipping;
}
