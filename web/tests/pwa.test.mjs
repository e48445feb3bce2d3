// The page as an installed game: Chromium finds it installable, the service
// worker serves it with the network cut, a hidden page holds the game (frames,
// sound) after saving the store, and pinch zoom stays off the canvas.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { GamePage, chromiumArgs, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();
const view = { viewport: { width: 1280, height: 720 } };
const item = 'peekaboo-house/prefs.json';

async function workerReady(game) {
  await game.page.waitForFunction(() => window.peekaboo && window.peekaboo.serviceWorker === 'ready', null, {
    timeout: 30000,
  });
}

// Width and height from a PNG's header.
function pngSize(bytes) {
  assert.equal(Buffer.from(bytes.subarray(1, 4)).toString('latin1'), 'PNG');
  const view = new DataView(bytes.buffer, bytes.byteOffset);
  return [view.getUint32(16), view.getUint32(20)];
}

test('Chromium reads the manifest without errors and finds the page installable', { timeout: 90000 }, async () => {
  // A browser profile of its own: Chromium installs nothing from an
  // incognito one, which every context of a launched browser is.
  const profile = await mkdtemp(path.join(tmpdir(), 'peekaboo-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.PEEKABOO_CHROMIUM || '/usr/bin/chromium',
    args: chromiumArgs,
    ...view,
  });
  const game = new GamePage(context, context.pages()[0] || (await context.newPage()));
  await game.page.goto(env.server.url + 'index.html');
  try {
    await workerReady(game);
    const cdp = await game.context.newCDPSession(game.page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], JSON.stringify(manifest.errors));
    const doc = JSON.parse(manifest.data);
    assert.equal(doc.name, 'Peekaboo House');
    assert.equal(doc.display, 'standalone');
    assert.equal(doc.orientation, 'portrait');
    const installable = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installable.installabilityErrors, [], JSON.stringify(installable.installabilityErrors));

    // The icons are the sizes the manifest and the page's links name.
    const icons = [...doc.icons.map((i) => [i.src, Number(i.sizes.split('x')[0])]), ['apple-touch-icon.png', 180], ['favicon.png', 32]];
    for (const [src, size] of icons) {
      const bytes = await game.page.evaluate(async (u) => [...new Uint8Array(await (await fetch(u)).arrayBuffer())], src);
      assert.deepEqual(pngSize(new Uint8Array(bytes)), [size, size], src);
    }
    assert.ok(doc.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
  } finally {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  }
});

test('after a first visit the game starts with the network cut, in its offline start', { timeout: 120000 }, async () => {
  const game = await GamePage.open(env.browser, env.server.url, { context: view });
  try {
    await workerReady(game);
    await game.waitForWidget(paths.play, 60000);
    await game.context.setOffline(true);
    game.lines.length = 0;
    await game.page.reload();
    assert.equal(await game.page.evaluate(() => navigator.onLine), false);
    await game.waitForLine(/^load$/, 60000);
    await game.waitForWidget(paths.play, 30000);
    // No ad network and no analytics started: the offline start.
    const lines = game.gameLines();
    assert.ok(!lines.some((l) => /Messaging initialized|I have a .*Ad/.test(l)), 'offline start:\n' + game.tail(30));
    assert.deepEqual(await game.page.evaluate(() => window.peekaboo.adUnits()), []);
    assert.deepEqual(game.errors, []);
  } finally {
    await game.close();
  }
});

// The page going hidden as a tab switched away does: its state and event.
function setVisibility(page, state) {
  return page.evaluate((s) => {
    Object.defineProperty(document, 'visibilityState', { value: s, configurable: true });
    Object.defineProperty(document, 'hidden', { value: s === 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

test('a hidden page saves the store and holds frames and sound; shown, both go on', { timeout: 90000 }, async () => {
  const game = await GamePage.open(env.browser, env.server.url, { context: view, offline: true });
  const page = game.page;
  try {
    await game.waitForWidget(paths.play, 60000);
    // The sound starts with the player's first key (or click, or tap).
    await page.keyboard.press('KeyZ');
    await page.waitForFunction(() => window.peekaboo.audioStates().includes('running'), null, { timeout: 10000 });
    // A coin reward written and the page hidden at once, before the frame
    // that would have saved it ends: only the hiding saves it.
    const saved = await page.evaluate(
      ([key]) => {
        const before = JSON.parse(localStorage.getItem(key) || '{"ints":{}}').ints.TotalCoins || 0;
        const called = window.peekaboo.call('Tamsel_MainMenuManager.rewardCoins', 75);
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        return { before, called, after: JSON.parse(localStorage.getItem(key)).ints.TotalCoins };
      },
      [item],
    );
    assert.equal(saved.called, '');
    assert.equal(saved.after, saved.before + 75);
    assert.equal(await page.evaluate(() => window.peekaboo.pageHidden()), true);
    await page.waitForFunction(() => window.peekaboo.audioStates().every((s) => s === 'suspended'), null, {
      timeout: 5000,
    });
    const held = await page.evaluate(() => window.peekaboo.frames);
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => window.peekaboo.frames), held, 'no frames while hidden');

    await setVisibility(page, 'visible');
    await page.waitForFunction((n) => window.peekaboo.frames > n + 10, held, { timeout: 10000 });
    await page.waitForFunction(() => window.peekaboo.audioStates().includes('running'), null, { timeout: 5000 });
    assert.equal(await page.evaluate(() => window.peekaboo.pageHidden()), false);
    assert.equal(await game.text(paths.coins), String(saved.before + 75));
    assert.deepEqual(game.errors, []);
  } finally {
    await game.close();
  }
});

// Headless Chromium zooms on no synthesized touch pinch at all, so the guards
// are checked as the browser sees them: the canvas's touch-action, the page's
// overscroll, and the touch and gesture events the page turns down.
test('pinch, double-tap zoom and pull-to-refresh stay off the canvas, even where the viewport allows zoom', { timeout: 90000 }, async () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  const context = await env.browser.newContext(phone);
  const page = await context.newPage();
  try {
    // The page as it is once the viewport lets a reader zoom.
    await page.route('**/index.html', async (route) => {
      const response = await route.fetch();
      const body = (await response.text()).replace(/,\s*maximum-scale=1,\s*user-scalable=no/, '');
      await route.fulfill({ response, body });
    });
    await page.goto(env.server.url + 'index.html');
    await page.waitForFunction(() => window.peekaboo && window.peekaboo.frames > 0, null, { timeout: 60000 });
    assert.doesNotMatch(await page.evaluate(() => document.querySelector('meta[name=viewport]').content), /user-scalable/);
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const touch = (id, x) => new Touch({ identifier: id, target: canvas, clientX: x, clientY: 400 });
      const turnedDown = (target, event) => {
        target.dispatchEvent(event);
        return event.defaultPrevented;
      };
      const twoFingers = [touch(1, 150), touch(2, 250)];
      const oneFinger = [touch(1, 150)];
      const tap = () => new TouchEvent('touchend', { cancelable: true, bubbles: true, changedTouches: oneFinger });
      // Every touch on the canvas is the game's: none scrolls, zooms or refreshes.
      return {
        touchAction: getComputedStyle(canvas).touchAction,
        overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
        bodyOverscroll: getComputedStyle(document.body).overscrollBehaviorY,
        pinch: turnedDown(canvas, new TouchEvent('touchmove', { cancelable: true, bubbles: true, touches: twoFingers })),
        drag: turnedDown(canvas, new TouchEvent('touchmove', { cancelable: true, bubbles: true, touches: oneFinger })),
        firstTap: turnedDown(canvas, tap()),
        secondTap: turnedDown(canvas, tap()),
        dblclick: turnedDown(canvas, new MouseEvent('dblclick', { cancelable: true, bubbles: true })),
        gesture: turnedDown(document, new Event('gesturestart', { cancelable: true })),
      };
    });
    assert.deepEqual(seen, {
      touchAction: 'none',
      overscroll: 'none',
      bodyOverscroll: 'none',
      pinch: true,
      drag: true,
      firstTap: true,
      secondTap: true,
      dblclick: true,
      gesture: true,
    });
  } finally {
    await context.close();
  }
});

test('the page bar offers full screen where the browser does, and keeps off full-screen ads', { timeout: 120000 }, async () => {
  // Online: the menu's app-open ad covers the screen two seconds in.
  const game = await GamePage.open(env.browser, env.server.url, { context: view });
  const page = game.page;
  try {
    await game.waitForWidget(paths.play, 60000);
    await page.waitForFunction(() => window.peekaboo.adUnits().some((a) => a.format === 'APPOPEN'), null, { timeout: 20000 });
    await page.waitForTimeout(600);
    assert.equal(await page.locator('#page-bar').isVisible(), false, 'no page bar over a full-screen ad');
    assert.equal(typeof (await page.evaluate(() => window.peekaboo.storagePersisted)), 'boolean', 'persistent storage asked for');
  } finally {
    await game.close();
  }

  const offline = await GamePage.open(env.browser, env.server.url, { context: view, offline: true });
  try {
    await offline.waitForWidget(paths.play, 60000);
    const button = offline.page.locator('#fullscreen-button');
    await button.waitFor({ state: 'visible' });
    await button.click();
    await offline.page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
    // The button says so once the browser's fullscreenchange has come.
    await offline.page.waitForFunction(
      () => document.getElementById('fullscreen-button').getAttribute('aria-pressed') === 'true',
      null,
      { timeout: 5000 },
    );
    await button.click();
    await offline.page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  } finally {
    await offline.close();
  }

  // A browser without full screen (an iPhone's) shows no such button.
  const context = await env.browser.newContext(view);
  const bare = await context.newPage();
  try {
    await bare.addInitScript(() => Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false }));
    await bare.goto(env.server.url + 'index.html');
    await bare.locator('#progress-button').waitFor({ state: 'attached' });
    assert.equal(await bare.locator('#fullscreen-button').isHidden(), true);
  } finally {
    await context.close();
  }
});
