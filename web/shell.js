// The page around the game: the module's settings for peekaboo.js (loaded
// after this file), the loading indicator, the audio resumed on the first
// gesture, and a small query object for tests and tools:
//
//   peekaboo.widgetRect(path)  where the object at a path is on the page, in
//                              CSS pixels: {x, y, width, height, active}, or
//                              null when there is no such object; the size is
//                              0 for an object without a layout
//                              (e.g. "MainMenu/MainMenuPanel/PlayButton")
//   peekaboo.widgetText(path)  the label of the text widget there ('' if none)
//   peekaboo.adUnits()         the ad units on screen, in CSS pixels of the
//                              page: [{format, x, y, width, height}]
//   peekaboo.buttons()         the buttons a press can reach, in CSS pixels:
//                              [{path, x, y, width, height}]
//   peekaboo.call(op, arg)     calls CLASS.OPERATION on the one instance of
//                              CLASS, as a driver script's `call` does (arg
//                              optional); '' once called, else why not
//   peekaboo.started()         whether the game's main has run (the calls
//                              below reach the game only then)
//   peekaboo.frames            frames the game has run
//   peekaboo.firstFrameMs      page time of the first frame, null before it
//   peekaboo.failed            the error text once the game has stopped
//   peekaboo.audioStates()     the states of the page's audio contexts (none
//                              before the player's first click, tap or key)
//   (the page's prefers-reduced-motion reaches the game by itself; the
//   settings page's Motion label reads ON while it is in force)
//   peekaboo.recording()       with ?record=1: the session so far as a driver
//                              script (peekaboo --headless --script replays
//                              it), else null; a Save recording button on the
//                              page downloads the same text
'use strict';

(function () {
  const loading = document.getElementById('loading');
  const fill = document.getElementById('loading-fill');
  const label = document.getElementById('loading-text');
  const canvas = document.getElementById('canvas');

  // Rectangles the game lists one a line in canvas pixels, in the page's CSS
  // pixels; the four numbers start at word `first` of a line.
  function canvasRects(call, first) {
    if (!started()) return [];
    const box = canvas.getBoundingClientRect();
    const sx = canvas.width ? box.width / canvas.width : 1;
    const sy = canvas.height ? box.height / canvas.height : 1;
    return Module.ccall(call, 'string', [], [])
      .split('\n')
      .filter((line) => line)
      .map((line) => {
        const words = line.split(' ');
        const [x, y, w, h] = words.splice(first, 4);
        return { words, rect: { x: box.left + x * sx, y: box.top + y * sy, width: w * sx, height: h * sy } };
      });
  }
  // The game's main has run (it makes the game's objects): only then can the
  // page's queries reach the game.
  const started = () => window.Module && Module.mainStarted === true && typeof Module.ccall === 'function';
  const peekaboo = {
    started,
    frames: 0,
    firstFrameMs: null,
    failed: null,
    widgetRect(path) {
      if (!started()) return null;
      const at = Module.ccall('peekaboo_widget_rect', 'number', ['string'], [path]) >> 2;
      const v = Module.HEAPF32.subarray(at, at + 6);
      if (!v[0]) return null;
      // The game lays out in canvas pixels; the page in CSS pixels.
      const box = canvas.getBoundingClientRect();
      const sx = canvas.width ? box.width / canvas.width : 1;
      const sy = canvas.height ? box.height / canvas.height : 1;
      return {
        x: box.left + v[2] * sx,
        y: box.top + v[3] * sy,
        width: v[4] * sx,
        height: v[5] * sy,
        active: v[1] !== 0,
      };
    },
    audioStates() {
      return contexts.map((c) => c.state);
    },
    adUnits() {
      return canvasRects('peekaboo_ad_units', 1).map(({ words, rect }) => ({ format: words[0], ...rect }));
    },
    buttons() {
      return canvasRects('peekaboo_buttons', 0).map(({ words, rect }) => ({ path: words.join(' '), ...rect }));
    },
    call(op, arg) {
      if (!started()) return 'the game has not started';
      return Module.ccall('peekaboo_call', 'string', ['string', 'string'], [op, arg === undefined ? '' : String(arg)]);
    },
    recording() {
      if (!recording || !started()) return null;
      return Module.ccall('peekaboo_recording', 'string', [], []);
    },
    widgetText(path) {
      if (!started()) return null;
      return Module.ccall('peekaboo_widget_text', 'string', ['string'], [path]);
    },
  };
  window.peekaboo = peekaboo;

  function fail(text) {
    peekaboo.failed = text;
    loading.classList.remove('done');
    loading.classList.add('failed');
    fill.style.width = '100%';
    label.textContent = text;
  }

  // Browsers keep audio silent until the player touches the page: every audio
  // context made (the game's sound is one) is resumed on the first gesture.
  const contexts = [];
  const NativeAudio = window.AudioContext || window.webkitAudioContext;
  if (NativeAudio) {
    class TrackedAudio extends NativeAudio {
      constructor(...args) {
        super(...args);
        contexts.push(this);
      }
    }
    window.AudioContext = TrackedAudio;
    if (window.webkitAudioContext) window.webkitAudioContext = TrackedAudio;
  }
  // The game makes its audio context only after the first gesture (the
  // browser would hold it silent before, and making one is slow): the module
  // reads hadGesture once a frame until then.
  function resumeAudio() {
    if (window.Module) window.Module.hadGesture = true;
    for (const c of contexts) if (c.state === 'suspended') c.resume().catch(() => {});
  }
  for (const type of ['pointerdown', 'pointerup', 'touchend', 'keydown']) {
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  }
  // A hidden page's sound (web/pwa.js): every context held, and let go again.
  peekaboo.holdAudio = (hold) => {
    for (const c of contexts) if (c.state !== 'closed') (hold ? c.suspend() : c.resume()).catch(() => {});
  };

  // The canvas's pixels as the game sizes them on a GPU (web_backend.cpp: its
  // CSS box times the screen's density, at most 2; the game sets them again
  // before it makes its context, so the drawing buffer is made once).
  {
    const box = canvas.getBoundingClientRect();
    const ratio = Math.min(Math.max(window.devicePixelRatio || 1, 1), 2);
    canvas.width = Math.max(1, Math.round(box.width * ratio));
    canvas.height = Math.max(1, Math.round(box.height * ratio));
  }

  // A browser's first WebGL context can take a good part of a second (its GPU
  // side starting up). A worker makes a throwaway one at once, off the page's
  // thread and while the game's files are still on their way, so the game's
  // own context is quick to make when it starts.
  // It also names the renderer, so the game knows before making its own
  // context whether WebGL runs on a software rasteriser (drawn at CSS pixels
  // there, web_backend.cpp) and makes the drawing buffer once, at its size.
  if (!window.WebGL2RenderingContext) fail('This browser offers no WebGL2, which the game needs.');
  else if (window.Worker && window.OffscreenCanvas) {
    try {
      const code =
        'let name = "";' +
        'try {' +
        '  const gl = new OffscreenCanvas(1, 1).getContext("webgl2");' +
        '  const info = gl && gl.getExtension("WEBGL_debug_renderer_info");' +
        '  name = gl ? String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "") : "";' +
        '} catch (e) {}' +
        'postMessage(name); close();';
      const url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
      const worker = new Worker(url);
      worker.onmessage = (e) => {
        if (typeof e.data === 'string' && e.data) window.Module.glRendererName = e.data;
      };
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    } catch (e) {
      // Only a head start: the game makes its context either way.
    }
  }

  // ?resolution=full keeps the 3D picture at the canvas's resolution however
  // slow the frames (for measuring); otherwise a device that cannot hold the
  // frame rate draws it at a lower one.
  const fullResolution = new URLSearchParams(location.search).get('resolution') === 'full';
  // ?density=full (and ?resolution=full) keeps the canvas at the screen's
  // density, up to 2, even where WebGL runs on a software renderer, which
  // otherwise draws at CSS pixels.
  const fullDensity = fullResolution || new URLSearchParams(location.search).get('density') === 'full';
  // ?record=1 plays at the driver's fixed step and records the session as a
  // driver script: peekaboo.recording(), and a button that saves it as a file.
  const recording = new URLSearchParams(location.search).get('record') === '1';
  if (recording) {
    const save = document.createElement('a');
    save.id = 'save-recording';
    save.textContent = 'Save recording';
    save.href = '#';
    save.style.cssText =
      'position:fixed;right:8px;top:8px;z-index:10;padding:6px 10px;border-radius:6px;' +
      'background:#1d2433;color:#fff;font:14px sans-serif;text-decoration:none;opacity:0.85';
    save.addEventListener('click', () => {
      const text = peekaboo.recording();
      if (text === null) return;
      if (save.dataset.url) URL.revokeObjectURL(save.dataset.url);
      save.dataset.url = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
      save.href = save.dataset.url;
      save.download = 'peekaboo-session.script';
    });
    document.body.appendChild(save);
  }

  let booted = false;
  const kDataShare = 40;
  let lastError = '';
  // The device's reduced-motion setting, handed to the game once it runs and
  // again on every change; the player's own choice in the settings outranks it.
  function followReducedMotion() {
    const query = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)');
    if (!query) return;
    const tell = () =>
      started() &&
      Module.ccall('peekaboo_set_device_reduced_motion', 'number', ['number'], [query.matches ? 1 : 0]) === 1;
    const waiting = setInterval(() => {
      if (tell()) clearInterval(waiting);
    }, 50);
    query.addEventListener('change', tell);
  }
  followReducedMotion();

  const preRun = [];
  if (fullResolution) preRun.push(() => { ENV.PEEKABOO_FULL_RESOLUTION = '1'; });
  if (fullDensity) preRun.push(() => { ENV.PEEKABOO_FULL_DENSITY = '1'; });
  if (recording) preRun.push(() => { ENV.PEEKABOO_RECORD = '1'; });

  // The module's start-up (its static objects) and the game's main are two
  // tasks: main runs in the animation frame after the module is ready, so
  // neither holds the page for long.
  function runMain() {
    let status;
    try {
      status = Module._main(0, 0);
    } catch (e) {
      if (e && e.name === 'ExitStatus') status = e.status;
      else {
        fail('The game stopped: ' + (e && e.message ? e.message : e));
        return;
      }
    }
    if (status !== 0) {
      fail('The game could not start: ' + (lastError || 'status ' + status));
      return;
    }
    Module.mainStarted = true;
  }

  window.Module = {
    canvas,
    preRun,
    noInitialRun: true,
    onRuntimeInitialized() {
      requestAnimationFrame(runMain);
    },
    print(text) {
      console.log(text);
    },
    printErr(text) {
      console.error(text);
      if (/^error: /.test(text)) lastError = text.slice(7);
    },
    // The game stopped the module (an exit from inside it).
    onExit(status) {
      if (status !== 0) fail('The game could not start: ' + (lastError || 'status ' + status));
    },
    // Emscripten reports the data download as "Downloading data... (n/total)".
    setStatus(text) {
      if (peekaboo.failed) return;
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) {
        // The scenes and the font are the first share of the bar; the start's
        // steps fill the rest.
        fill.style.width = Math.round((kDataShare * Number(m[1])) / Number(m[2])) + '%';
        label.textContent = 'Loading…';
      } else if (text) {
        label.textContent = text.startsWith('Running') ? 'Starting…' : text;
      }
    },
    // The game starts in short steps, one or more an animation frame (its
    // context, its services, its renderer, its first scene); frames count
    // from the first one drawn after that.
    onBootStep(done, total) {
      booted = done >= total;
      if (peekaboo.failed) return;
      label.textContent = 'Starting…';
      fill.style.width = Math.round(kDataShare + ((100 - kDataShare) * done) / total) + '%';
    },
    postMainLoop() {
      if (!booted) return;
      peekaboo.frames += 1;
      if (peekaboo.firstFrameMs === null) {
        peekaboo.firstFrameMs = performance.now();
        fill.style.width = '100%';
        loading.classList.add('done');
        canvas.focus();
      }
    },
    onAbort(what) {
      fail('The game stopped: ' + what);
    },
    // The game quit (why is empty) or stopped on an error.
    onGameEnded(why) {
      if (why) fail('The game stopped: ' + why);
      else {
        loading.classList.remove('done');
        label.textContent = 'Thanks for playing! Reload the page to play again.';
      }
    },
  };

  window.addEventListener('error', (e) => {
    if (!peekaboo.failed && e && e.message) fail('The game stopped: ' + e.message);
  });
})();
