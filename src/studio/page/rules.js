// KUV Studio's pure rules, apart from the document so that node's test runner can hold them.
'use strict';

// The settings as the server takes them, their form in the address, the render's frame, the
// clipped shares and a run's console.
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

  // The share of a channel's values at 0 and at 255, in per cent.
  function clippedShares(counts) {
    const total = counts.reduce((sum, count) => sum + count, 0) || 1;
    return { low: (100 * (counts[0] || 0)) / total, high: (100 * (counts[255] || 0)) / total };
  }
  // The shares as a small table, its columns aligned in a fixed-width font: a row each for R,
  // G and B, beside the histograms' own rows, with the share at 0 and the share at 255.
  function clippingText(histograms) {
    const row = (label, cells) => label.padEnd(7) + cells.map((cell) => cell.padStart(8)).join('');
    const percent = (share) => share.toFixed(1) + ' %';
    return [row('clipped', ['at 0', 'at 255'])].concat(['r', 'g', 'b'].map((key) => {
      const shares = clippedShares(histograms[key] || [0]);
      return row(key.toUpperCase(), [percent(shares.low), percent(shares.high)]);
    })).join('\n');
  }

  // Whether `element` keeps the keys typed into it, its own undo included: a field of text.
  // Letter keys also belong to a list (a SELECT), which picks an entry by them.
  const TEXT_INPUTS = ['text', 'search', 'url', 'tel', 'email', 'password', 'number'];
  function takesText(element) {
    return element.tagName === 'TEXTAREA' || Boolean(element.isContentEditable) ||
      (element.tagName === 'INPUT' && TEXT_INPUTS.includes(element.type));
  }

  // Whether a key typed at `element` is its own, not the page's: a field of text, or a list.
  function keepsKeys(element) {
    return takesText(element) || element.tagName === 'SELECT';
  }

  // A console's text as a terminal shows it: no bell, one line per line, a line that a carriage
  // return went back over shown as it ends.
  function terminalText(text) {
    return (text || '').replace(/\x07/g, '').replace(/\r\n/g, '\n')
      .split('\n').map((line) => line.split('\r').pop()).join('\n').trim();
  }

  return {
    emptySettings, settingsFromAddress, addressOf, decodeFrame, splitFrame, clippedShares, clippingText,
    takesText, keepsKeys, terminalText,
  };
})();

if (typeof module === 'object') {
  module.exports = kuvPage;
}
