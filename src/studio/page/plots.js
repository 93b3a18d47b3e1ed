// KUV Studio's plots: a render's curves (its channel tables) and its histograms before and after,
// each drawn onto the canvas given.
'use strict';

const kuvPlots = (() => {
  const CURVE_COLOURS = { r: '#e05050', g: '#50c050', b: '#6080ff', h: '#c8c8c8', s: '#c8c8c8', v: '#ffffff' };
  function drawCurves(canvas, curves) {
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, canvas.width, canvas.height);
    const boxes = [['R G B', ['r', 'g', 'b'], 4], ['H S V', ['h', 's', 'v'], canvas.width / 2 + 4]];
    const side = canvas.height - 20;
    for (const [title, keys, left] of boxes) {
      context.strokeStyle = '#444';
      context.strokeRect(left + 0.5, 14.5, side, side);
      context.fillStyle = '#aaa';
      context.font = '11px sans-serif';
      context.fillText(title, left, 10);
      keys.forEach((key, index) => {
        const curve = curves[key];
        if (!curve) {
          return;
        }
        context.strokeStyle = CURVE_COLOURS[key];
        context.setLineDash(key === 'h' ? [4, 3] : key === 's' ? [1, 2] : []);
        context.beginPath();
        for (let i = 0; i < 256; i++) {
          const x = left + 0.5 + (i / 255) * side;
          const y = 14.5 + side - (curve[i] / 255) * side;
          if (i === 0) {
            context.moveTo(x, y);
          } else {
            context.lineTo(x, y);
          }
        }
        context.stroke();
        context.setLineDash([]);
        context.fillStyle = CURVE_COLOURS[key];
        context.fillText(key.toUpperCase(), left + side - 30 + index * 10, 10);
      });
    }
  }

  function drawHistograms(canvas, histograms) {
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, canvas.width, canvas.height);
    const keys = ['r', 'g', 'b', 'v'];
    const rowHeight = canvas.height / keys.length;
    keys.forEach((key, row) => {
      const before = (histograms.before || {})[key] || [];
      const after = (histograms.after || {})[key] || [];
      const top = row * rowHeight;
      // Square roots keep a tall spike from flattening the rest.
      const peak = Math.sqrt(Math.max(1, ...before, ...after));
      const x = (i) => 14 + (i / 255) * (canvas.width - 18);
      const y = (count) => top + rowHeight - 2 - (Math.sqrt(count) / peak) * (rowHeight - 4);
      context.fillStyle = '#aaa';
      context.font = '10px sans-serif';
      context.fillText(key.toUpperCase(), 2, top + rowHeight / 2 + 4);
      context.fillStyle = '#5a5a5a';
      for (let i = 0; i < before.length; i++) {
        context.fillRect(x(i), y(before[i]), Math.max(1, (canvas.width - 18) / 256), top + rowHeight - 2 - y(before[i]));
      }
      context.strokeStyle = CURVE_COLOURS[key];
      context.beginPath();
      after.forEach((count, i) => (i === 0 ? context.moveTo(x(i), y(count)) : context.lineTo(x(i), y(count))));
      context.stroke();
    });
  }

  return { drawCurves, drawHistograms };
})();
