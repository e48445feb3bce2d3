// The page's service worker: every file the game needs is cached when the
// worker installs, and served from that cache first, so an installed game
// starts and plays without a network (the game itself then plays its offline
// start, without ads). The cache is named after the build's stamp, which
// web/build.sh writes in place of the placeholder below: a new build installs
// a new worker, which fills its own cache and drops the older ones once it
// takes over.
'use strict';

const STAMP = '__BUILD_STAMP__';
const PREFIX = 'peekaboo-house-';
const CACHE = PREFIX + STAMP;
const FILES = [
  './',
  'index.html',
  'shell.js',
  'pwa.js',
  'style.css',
  'peekaboo.js',
  'peekaboo.wasm',
  'peekaboo.data',
  'manifest.webmanifest',
  'favicon.png',
  'apple-touch-icon.png',
  'icon-192.png',
  'icon-512.png',
  'icon-maskable-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // Checked with the server rather than taken from the browser's HTTP
      // cache as it is, so every file is this build's; a file the page has
      // just loaded is not downloaded a second time (the server says it is
      // unchanged).
      await cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })));
      // The game holds everything it loaded in memory: a running page loses
      // nothing when the new worker takes over at once.
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // A page's query (?record=1, ?resolution=full) is the page's business:
      // the page itself is the same file.
      const hit = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
      if (hit) return hit;
      try {
        return await fetch(request);
      } catch (e) {
        // Offline, any address in the game's folder opens the game.
        if (request.mode === 'navigate') {
          const page = await cache.match('index.html');
          if (page) return page;
        }
        throw e;
      }
    })(),
  );
});
