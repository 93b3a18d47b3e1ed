// KUV Studio's Pictures pane: the folder's Q0 and PNG pictures, each with a small picture made
// by kuv-studio, filtered by name; opening one keeps the settings, and those ticked are the ones
// Apply to all takes. The button and the key O (open) bring it at any time.
'use strict';

const kuvPictures = (() => {
  // The names holding every word of `filter`, letter case ignored, in their order.
  function filteredNames(names, filter) {
    const words = filter.toLowerCase().split(/\s+/).filter(Boolean);
    return names.filter((name) => words.every((word) => name.toLowerCase().includes(word)));
  }

  // One at a time: each holds one of the server's two render slots, and the other stays free
  // for the picture's own renders.
  const THUMBNAILS_AT_ONCE = 1;
  let page = null;
  let observer = null;
  const waiting = [];  // items shown and not yet drawn, the first seen first
  const drawn = new Map();  // name: {pixels, title}, so that a new filter asks nothing again
  const chosen = new Set();  // the names Apply to all takes (page.chosenPictures); none: all
  let running = 0;
  const $ = (id) => document.getElementById(id);

  // The listing stands in for the picture until one is open, and comes back by its button.
  function show(shown) {
    const listed = shown || !page.studio.picture;
    $('pictures').hidden = !listed;
    $('viewport').hidden = listed;
    $('show-pictures').setAttribute('aria-pressed', String(listed));
    $('pictures-hint').textContent = page.studio.picture
      ? 'Open another picture; the settings stay as they are.'
      : 'kuv-studio was started without a picture. Choose one:';
    if (listed && page.studio.picture) {
      $('picture-filter').focus();
      listAnew().catch(() => {});
    }
  }

  // The folder read again as the pane opens: Apply may have added a picture, or written one
  // anew.
  async function listAnew() {
    const described = await (await page.call('/api/state')).json();
    page.studio.pictures = described.pictures;
    list(true);
  }

  async function drawThumbnail(item) {
    const side = Math.round(96 * (window.devicePixelRatio || 1));
    try {
      const response = await page.call('/api/thumbnail', { name: item.dataset.name, side });
      const bytes = new Uint8Array(await response.arrayBuffer());
      const { meta, pixels: after } = kuvPage.splitFrame(bytes);
      const pixels = new ImageData(meta.width, meta.height);
      for (let from = 0, to = 0; from < after.length; from += 3, to += 4) {
        pixels.data[to] = after[from];
        pixels.data[to + 1] = after[from + 1];
        pixels.data[to + 2] = after[from + 2];
        pixels.data[to + 3] = 255;
      }
      drawn.set(item.dataset.name, { pixels, title: item.dataset.name + '  ' + meta.sourceWidth + ' x ' + meta.sourceHeight });
      showDrawn(item);
    } catch (error) {
      item.title = item.dataset.name + ': ' + error.message;
      item.dataset.state = 'failed';
      item.setAttribute('aria-description', "can't be read: " + error.message);
    }
  }

  function showDrawn(item) {
    const { pixels, title } = drawn.get(item.dataset.name);
    const canvas = item.querySelector('canvas');
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    canvas.getContext('2d').putImageData(pixels, 0, 0);
    item.title = title;
    item.dataset.state = 'drawn';
  }

  // At most THUMBNAILS_AT_ONCE requests; the others wait their turn while they stay in view.
  function nextThumbnails() {
    while (running < THUMBNAILS_AT_ONCE && waiting.length) {
      const item = waiting.shift();
      running += 1;
      drawThumbnail(item).finally(() => {
        running -= 1;
        nextThumbnails();
      });
    }
  }

  function seen(entries) {
    for (const entry of entries) {
      const item = entry.target;
      if (entry.isIntersecting && !item.dataset.state) {
        item.dataset.state = 'waiting';
        waiting.push(item);
      } else if (!entry.isIntersecting && item.dataset.state === 'waiting') {
        item.dataset.state = '';
        waiting.splice(waiting.indexOf(item), 1);
      }
    }
    nextThumbnails();
  }

  // page.chosenPictures in the listing's order, and the line that says what Apply to all takes.
  function keepChosen() {
    page.chosenPictures = (page.studio.pictures || []).filter((name) => chosen.has(name));
    const count = page.chosenPictures.length;
    $('pictures-chosen').textContent = count ? count + ' chosen for Apply to all'
      : 'Apply to all takes every picture; tick some to take only those';
    $('pictures-choose-none').disabled = !count;
  }

  function chooser(name) {
    const label = document.createElement('label');
    label.className = 'choose';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = chosen.has(name);
    box.setAttribute('aria-label', 'Choose ' + name + ' for Apply to all');
    box.addEventListener('change', () => {
      if (box.checked) {
        chosen.add(name);
      } else {
        chosen.delete(name);
      }
      keepChosen();
    });
    label.append(box, 'choose');
    return label;
  }

  // The listing drawn again for the filter; `fresh`: the folder read anew, so the small
  // pictures are asked again too (the server keeps those whose file stayed as it was).
  function list(fresh) {
    if (fresh) {
      drawn.clear();
    }
    const names = page.studio.pictures || [];
    const shown = filteredNames(names, $('picture-filter').value);
    const holder = $('picture-list');
    holder.innerHTML = '';
    waiting.length = 0;
    if (observer) {
      observer.disconnect();
    }
    observer = new IntersectionObserver(seen, { root: $('pictures'), rootMargin: '200px' });
    for (const name of shown) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.name = name;
      button.classList.toggle('current', Boolean(page.studio.picture && page.studio.picture.name === name));
      const canvas = document.createElement('canvas');
      canvas.setAttribute('aria-hidden', 'true');  // the name beside it names the button
      button.append(canvas, name);
      button.addEventListener('click', () => page.openPicture(name));
      const item = document.createElement('li');
      item.append(button, chooser(name));
      holder.append(item);
      if (drawn.has(name)) {
        showDrawn(button);
      } else {
        observer.observe(button);
      }
    }
    $('pictures-count').textContent = names.length === shown.length ? names.length + ' pictures'
      : shown.length + ' of ' + names.length + ' pictures';
    if (!names.length) {
      holder.textContent = 'No Q0 or PNG pictures here. Start kuv-studio with a picture: kuv-studio PICTURE';
    }
    for (const name of [...chosen]) {
      if (!names.includes(name)) {
        chosen.delete(name);  // gone from the folder
      }
    }
    keepChosen();
  }

  function build(shared) {
    page = shared;
    $('picture-filter').addEventListener('input', () => list(false));
    $('pictures-choose-shown').addEventListener('click', () => {
      filteredNames(page.studio.pictures || [], $('picture-filter').value).forEach((name) => chosen.add(name));
      list(false);
    });
    $('pictures-choose-none').addEventListener('click', () => {
      chosen.clear();
      list(false);
    });
    document.addEventListener('keydown', (event) => {
      const typing = kuvPage.keepsKeys(event.target);
      if (!page.studio || event.ctrlKey || event.metaKey || event.altKey) {
        return;
      }
      if (!typing && event.key.toLowerCase() === 'o') {
        event.preventDefault();
        show($('pictures').hidden);
      } else if (event.key === 'Escape' && !$('pictures').hidden && page.studio.picture) {
        show(false);
      }
    });
  }

  return { build, show, list, filteredNames };
})();

if (typeof module === 'object') {
  module.exports = kuvPictures;
}
