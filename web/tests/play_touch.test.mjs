// A phone held upright: taps on PLAY, the shop's select button and the first
// level start a level. The canvas is drawn at the screen's density, so every
// tap is scaled from CSS pixels, and a handled touch must not come back as the
// mouse events a phone emulates from it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

test('taps lead from the menu into a level, each tap counted once', { timeout: 90000 }, async () => {
  const game = await GamePage.open(env.browser, env.server.url, { context: phone, offline: true });
  try {
    await game.page.evaluate(() => {
      window.emulatedMouse = 0;
      const canvas = document.getElementById('canvas');
      for (const type of ['mousedown', 'mouseup', 'click']) canvas.addEventListener(type, () => window.emulatedMouse++);
    });
    await game.waitForLine(/^load$/);
    // Twice the CSS size at most, less while a slow device draws fewer pixels;
    // the same on both axes, so a tap lands where it was aimed.
    const [w, h, cssW, cssH] = await game.page.evaluate(() => [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]);
    assert.deepEqual([cssW, cssH], [390, 844]);
    assert.ok(w / cssW >= 1 && w / cssW <= 2, `canvas ${w}x${h}`);
    assert.ok(Math.abs(h / cssH - w / cssW) < 0.01, `canvas ${w}x${h}`);

    await game.tap(paths.dailyClose);
    await game.waitForActive(paths.dailyPanel, false);
    await game.tap(paths.play);
    await game.waitForActive(paths.shop);
    await game.tap(paths.shopSelect);
    await game.waitForActive(paths.levels);
    await game.tap(paths.level1);
    await game.waitForLine(/^gameID\d+$/);
    await game.waitForLine(/^OnStart$/);
    assert.equal(await game.page.evaluate(() => window.emulatedMouse), 0, 'a tap also reached the page as mouse events');
    assert.deepEqual(game.errors, [], 'console errors:\n' + game.errors.join('\n'));
  } finally {
    await game.close();
  }
});
