// KUV Studio's pure rules, apart from the document so that node's test runner can hold them.
'use strict';

// The settings as the server takes them, their form in the address, the view a render asks
// for, the render's frame and the clipped shares.
const kuvPage = (() => {
  // Every value is the text typed, "" when unset.
  const CHANNELS = ['rgb', 'r', 'g', 'b', 'h', 's', 'v'];
  function emptySettings() {
    const perChannel = (keys) => Object.fromEntries(keys.map((key) => [key, '']));
    return {
      procedure: '',
      a: perChannel(CHANNELS),
      b: perChannel(CHANNELS),
      g: perChannel(CHANNELS.filter((key) => key !== 'h')),  // hue has no gamma
      q: perChannel(CHANNELS),
      ch: '', t: '', u: '', m: '', n: '', o: '', w: false, z: '', f: false,
    };
  }

  // The settings after "#look=" in the page's address, so that a reload, a bookmark or a link
  // restores them; the address never holds anything secret. Only known keys with values of
  // their kind are taken; null when there are none to take.
  const LOOK_KEY = 'look=';
  function settingsFromAddress(hash) {
    const at = hash.indexOf(LOOK_KEY);
    if (at < 0) {
      return null;
    }
    let read;
    try {
      read = JSON.parse(decodeURIComponent(hash.slice(at + LOOK_KEY.length)));
    } catch (ignored) {
      return null;  // a mangled address starts from kuv's defaults
    }
    if (!read || typeof read !== 'object') {
      return null;
    }
    const merged = emptySettings();
    for (const [key, value] of Object.entries(read)) {
      const known = merged[key];
      if (known !== null && typeof known === 'object') {
        for (const [slot, text] of Object.entries(value && typeof value === 'object' ? value : {})) {
          if (slot in known && typeof text === 'string') {
            known[slot] = text;
          }
        }
      } else if (key in merged && typeof value === typeof known) {
        merged[key] = value;
      }
    }
    return merged;
  }
  // "#look=" and the settings that differ from kuv's defaults; "" when none do.
  function addressOf(current) {
    const set = {};
    const empty = emptySettings();
    for (const [key, value] of Object.entries(current)) {
      if (typeof value === 'object') {
        const channels = Object.fromEntries(Object.entries(value).filter(([, text]) => text !== ''));
        if (Object.keys(channels).length) {
          set[key] = channels;
        }
      } else if (value !== empty[key]) {
        set[key] = value;
      }
    }
    return Object.keys(set).length ? '#' + LOOK_KEY + encodeURIComponent(JSON.stringify(set)) : '';
  }

  // A render's answer: the length of the meta (4 bytes, least significant first), the meta as
  // JSON, the pixels after, then, when asked for, as many before.
  function decodeFrame(bytes) {
    const { meta, pixels } = splitFrame(bytes);
    const size = meta.image ? meta.image.width * meta.image.height * 3 : 0;
    return { meta, after: pixels.subarray(0, size), before: pixels.subarray(size, 2 * size) };
  }
  // Any framed answer (a render, the looks' sheet, a thumbnail): its head and the bytes after.
  function splitFrame(bytes) {
    const length = (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24)) >>> 0;
    const meta = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
    return { meta, pixels: bytes.subarray(4 + length) };
  }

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

  // The share of a channel's values at 0 and at 255, in per cent.
  function clippedShares(counts) {
    const total = counts.reduce((sum, count) => sum + count, 0) || 1;
    return { low: (100 * (counts[0] || 0)) / total, high: (100 * (counts[255] || 0)) / total };
  }
  function clippingText(histograms) {
    const parts = ['r', 'g', 'b'].map((key) => {
      const shares = clippedShares(histograms[key] || [0]);
      return key.toUpperCase() + ' ' + shares.low.toFixed(1) + '/' + shares.high.toFixed(1);
    });
    return 'Clipped 0/255 %: ' + parts.join(' ');
  }

  return {
    emptySettings, settingsFromAddress, addressOf, decodeFrame, splitFrame, clippedShares, clippingText,
    needsBand, bandAround, renderView,
  };
})();

if (typeof module === 'object') {
  module.exports = kuvPage;
}
