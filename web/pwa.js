// The page as a game to install and keep (loaded after shell.js, before
// peekaboo.js):
//
// - the service worker (sw.js) registered, so the game starts offline;
// - persistent storage asked for, so the browser does not clear the store;
// - the game held while the page is hidden: the store saved, the frame loop
//   stopped and the sound held, all going on again when it shows;
// - pinch, double-tap zoom and pull-to-refresh kept off the game;
// - a small page bar on the main menu: fullscreen (where the browser offers
//   it) and a progress panel to carry progress to another device or browser
//   as a code (PBH1-...) or a file, and to bring it in.
//
// Adds to the page's peekaboo object (see shell.js):
//   peekaboo.exportProgress()      the store as a progress code ('' before the game runs)
//   peekaboo.progressFile()        the store as a progress file's JSON text
//   peekaboo.importProgress(text)  replaces the store with a code's or file's:
//                                  '' once done, else why not (the store is
//                                  then unchanged); the game reads it at the
//                                  next start (the panel reloads the page)
//   peekaboo.pageHidden()          true while the game is held for a hidden page
//   peekaboo.storagePersisted      what navigator.storage.persist() answered
//                                  (null before it has, or without it)
//   peekaboo.serviceWorker         'unsupported', 'registering', 'ready' (the
//                                  files are cached) or 'failed: why'
'use strict';

(function () {
  const peekaboo = window.peekaboo;
  const canvas = document.getElementById('canvas');
  const running = peekaboo.started;

  // --- Offline: the service worker -------------------------------------------

  peekaboo.serviceWorker = 'unsupported';
  function register() {
    navigator.serviceWorker
      .register('sw.js')
      .then(() => navigator.serviceWorker.ready)
      .then(() => {
        peekaboo.serviceWorker = 'ready';
      })
      .catch((e) => {
        peekaboo.serviceWorker = 'failed: ' + (e && e.message ? e.message : e);
        console.warn('the game cannot be kept for offline play: ' + peekaboo.serviceWorker);
      });
  }
  if ('serviceWorker' in navigator && window.isSecureContext) {
    peekaboo.serviceWorker = 'registering';
    // Once the page has loaded, so the worker's caching does not compete
    // with the game's own download.
    if (document.readyState === 'complete') register();
    else window.addEventListener('load', register, { once: true });
  }

  // --- The store kept: persistent storage -----------------------------------

  peekaboo.storagePersisted = null;
  if (navigator.storage && typeof navigator.storage.persist === 'function') {
    navigator.storage
      .persist()
      .then((granted) => {
        peekaboo.storagePersisted = granted;
      })
      .catch(() => {
        peekaboo.storagePersisted = false;
      });
  }

  // --- Hidden page: the game held --------------------------------------------

  function setHidden(hidden) {
    if (!running() || peekaboo.failed) return;
    // The store is saved before anything else: a hidden tab may be closed
    // without running another line.
    Module.ccall('peekaboo_set_hidden', null, ['number'], [hidden ? 1 : 0]);
    peekaboo.holdAudio(hidden);
  }
  peekaboo.pageHidden = () => running() && Module.ccall('peekaboo_hidden', 'number', [], []) === 1;
  document.addEventListener('visibilitychange', () => setHidden(document.visibilityState === 'hidden'));
  window.addEventListener('pagehide', () => setHidden(true));
  // Back from the browser's page cache.
  window.addEventListener('pageshow', (e) => {
    if (e.persisted && document.visibilityState === 'visible') setHidden(false);
  });

  // --- Touches are the game's: no zoom, no pull-to-refresh -------------------

  // touch-action and overscroll-behavior (style.css) keep Chromium and
  // Firefox from zooming or refreshing, and the game's touch handlers turn
  // down every touch's default on the canvas; Safari also zooms on its own
  // gesture events and on a double click.
  for (const type of ['gesturestart', 'gesturechange', 'gestureend']) {
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }
  canvas.addEventListener('dblclick', (e) => e.preventDefault());

  // --- Progress: export and import -------------------------------------------

  peekaboo.exportProgress = () => (running() ? Module.ccall('peekaboo_export_progress', 'string', [], []) : '');
  peekaboo.progressFile = () => (running() ? Module.ccall('peekaboo_progress_file', 'string', [], []) : '');
  peekaboo.importProgress = (text) => {
    if (!running()) return 'the game has not started';
    return Module.ccall('peekaboo_import_progress', 'string', ['string'], [String(text)]);
  };
  // The game's own limit on a progress file; a larger one is not read at all.
  const maxFileBytes = 256 * 1024;

  function element(tag, props, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, props);
    for (const c of children) e.append(c);
    return e;
  }

  const bar = element('div', { id: 'page-bar', hidden: true });
  const fullscreenButton = element('button', { id: 'fullscreen-button', type: 'button', className: 'page-button' });
  const progressButton = element('button', {
    id: 'progress-button',
    type: 'button',
    className: 'page-button',
    title: 'Progress: save a code or a file, or bring progress from another device',
    textContent: 'Progress',
  });
  progressButton.setAttribute('aria-haspopup', 'dialog');

  function fullscreenLabel() {
    const on = Boolean(document.fullscreenElement);
    fullscreenButton.textContent = on ? 'Exit full screen' : 'Full screen';
    fullscreenButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenLabel();
  fullscreenButton.addEventListener('click', () => {
    const done = document.fullscreenElement
      ? document.exitFullscreen()
      : document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    Promise.resolve(done)
      .catch(() => {})
      .finally(() => canvas.focus());
  });
  document.addEventListener('fullscreenchange', fullscreenLabel);
  bar.append(fullscreenButton, progressButton);

  const codeOut = element('textarea', { id: 'progress-code', readOnly: true, rows: 3, spellcheck: false });
  const copyButton = element('button', { id: 'progress-copy', type: 'button', textContent: 'Copy code' });
  const downloadButton = element('button', { id: 'progress-download', type: 'button', textContent: 'Download file' });
  const codeIn = element('textarea', {
    id: 'progress-import-code',
    rows: 3,
    spellcheck: false,
    placeholder: 'PBH1-…',
  });
  const importCodeButton = element('button', { id: 'progress-import', type: 'button', textContent: 'Import code' });
  const fileIn = element('input', { id: 'progress-file', type: 'file', accept: '.json,.txt,application/json,text/plain' });
  const importFileButton = element('button', { id: 'progress-import-file', type: 'button', textContent: 'Import file' });
  const status = element('p', { id: 'progress-status', className: 'progress-status' });
  status.setAttribute('role', 'status');
  status.setAttribute('aria-live', 'polite');
  const closeButton = element('button', { id: 'progress-close', type: 'button', textContent: 'Close' });
  const title = element('h2', { id: 'progress-title', textContent: 'Your progress' });
  const codeLabel = element('label', { htmlFor: 'progress-code', textContent: 'Your progress code, to type or paste on another device:' });
  const importLabel = element('label', {
    htmlFor: 'progress-import-code',
    textContent: 'Bring progress here (it replaces the progress on this device):',
  });
  // A modal dialog: while it is open the game beneath takes no press, and
  // Escape closes it.
  const panel = element(
    'dialog',
    { id: 'progress-panel' },
    title,
    codeLabel,
    codeOut,
    element('div', { className: 'progress-row' }, copyButton, downloadButton),
    importLabel,
    codeIn,
    element('div', { className: 'progress-row' }, importCodeButton),
    element('div', { className: 'progress-row' }, fileIn, importFileButton),
    status,
    element('div', { className: 'progress-row progress-end' }, closeButton),
  );
  panel.setAttribute('aria-labelledby', 'progress-title');

  function say(text, failed) {
    status.textContent = text;
    status.classList.toggle('failed', Boolean(failed));
  }

  function openPanel() {
    codeOut.value = peekaboo.exportProgress();
    codeIn.value = '';
    fileIn.value = '';
    say(codeOut.value ? '' : 'The progress could not be read.', !codeOut.value);
    panel.showModal();
    closeButton.focus();
  }
  function closePanel() {
    if (panel.open) panel.close();
  }
  panel.addEventListener('close', () => canvas.focus());
  progressButton.addEventListener('click', openPanel);
  closeButton.addEventListener('click', closePanel);

  copyButton.addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(codeOut.value);
    } catch (e) {
      // Without the clipboard API (an insecure page, a refused permission).
      codeOut.select();
      if (!document.execCommand('copy')) {
        say('Copying is not allowed here: select the code and copy it yourself.', true);
        return;
      }
    }
    say('Code copied.');
  });

  downloadButton.addEventListener('click', () => {
    const text = peekaboo.progressFile();
    if (!text) return say('The progress could not be read.', true);
    const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    const a = element('a', { href: url, download: 'peekaboo-house-progress-' + new Date().toISOString().slice(0, 10) + '.json' });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    say('Progress file saved.');
  });

  // The store is replaced by the game only once all of it has read; the page
  // then starts again, so every screen shows the new progress.
  function bringIn(text) {
    const why = peekaboo.importProgress(text);
    if (why) return say('Not imported: ' + why + '. Your progress here is unchanged.', true);
    say('Progress imported. Starting again…');
    setTimeout(() => location.reload(), 600);
  }
  importCodeButton.addEventListener('click', () => bringIn(codeIn.value));
  importFileButton.addEventListener('click', async () => {
    const file = fileIn.files && fileIn.files[0];
    if (!file) return say('Choose a progress file first.', true);
    if (file.size > maxFileBytes) return say('Not imported: the file is too large for a progress file. Your progress here is unchanged.', true);
    bringIn(await file.text());
  });

  // Keys typed in the panel are the panel's: the game's key handlers sit on
  // the window too, added after this one, and would take Space or Backspace.
  for (const type of ['keydown', 'keypress', 'keyup']) {
    window.addEventListener(
      type,
      (e) => {
        if (!panel.open || !panel.contains(e.target)) return;
        e.stopImmediatePropagation();
      },
      true,
    );
  }

  // The bar shows on the main menu only (a level's and a race's screens use
  // the whole window), in its top-left corner just under the menu's star
  // total, which the layout sizes with the window, and never over an ad: a
  // full-screen one hides it, as does a banner or MREC that would reach it.
  const menuMark = 'MainMenu/MainMenuPanel/PlayButton';
  const starBar = 'MainMenu/MainMenuPanel/StarBar';
  const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  setInterval(() => {
    const r = peekaboo.widgetRect(menuMark);
    const onMenu = Boolean(r && r.active) && !peekaboo.failed;
    const stars = onMenu ? peekaboo.widgetRect(starBar) : null;
    const top = stars && stars.active ? Math.round(stars.y + stars.height + 8) : 8;
    if (bar.style.top !== `${top}px`) bar.style.top = `${top}px`;
    const barRoom = { x: 0, y: top, width: 280, height: 56 };
    const show = onMenu && !peekaboo.adUnits().some((ad) => ['INTER', 'REWARDED', 'APPOPEN'].includes(ad.format) || overlaps(ad, barRoom));
    if (bar.hidden === show) bar.hidden = !show;
  }, 250);

  document.body.append(bar, panel);
})();
