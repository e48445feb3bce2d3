// A desktop browser: the page loads, the menu appears and follows a resized
// window, the game's sound starts with the first click, and mouse clicks on
// PLAY, the shop's select button and the first level start a level.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser({ userGestureForAudio: true });

test('mouse clicks lead from the menu into a level', { timeout: 90000 }, async () => {
  const game = await GamePage.open(env.browser, env.server.url, { context: { viewport: { width: 1280, height: 720 } }, offline: true });
  try {
    await game.page.waitForFunction(() => window.peekaboo.firstFrameMs !== null, null, { timeout: 30000 });
    assert.equal(await game.page.locator('#loading').getAttribute('class'), 'done');
    // The splash hands over to the menu with this line.
    await game.waitForLine(/^load$/);
    await game.waitForWidget(paths.play);
    // A resized window: the canvas follows, and so do the layout and the clicks.
    await game.page.setViewportSize({ width: 900, height: 700 });
    // (Fewer pixels than CSS ones while a slow machine draws at a lower scale.)
    await game.page.waitForFunction(
      () => canvas.clientWidth === 900 && canvas.width <= 900 && Math.abs(canvas.width / canvas.height - 900 / 700) < 0.01,
    );
    const play = await game.waitForWidget(paths.play);
    assert.ok(play.x >= 0 && play.x + play.width <= 900 && play.y + play.height <= 700, JSON.stringify(play));
    // The sound's audio context comes with the first click, and plays.
    const audio = () => game.page.evaluate(() => window.peekaboo.audioStates());
    assert.deepEqual(await audio(), [], 'an audio context before any gesture');
    // Offline, the daily rewards open over the menu instead of an app-open ad.
    await game.click(paths.dailyClose);
    await game.page.waitForFunction(() => {
      const states = window.peekaboo.audioStates();
      return states.length > 0 && states.every((s) => s === 'running');
    });
    await game.waitForActive(paths.dailyPanel, false);

    await game.click(paths.play);
    await game.waitForActive(paths.shop);
    await game.click(paths.shopSelect);
    await game.waitForActive(paths.levels);
    await game.click(paths.level1);
    // GamePlay's session starts, and its level with it.
    await game.waitForLine(/^gameID\d+$/);
    await game.waitForLine(/^OnStart$/);
    assert.deepEqual(game.errors, [], 'console errors:\n' + game.errors.join('\n'));
  } finally {
    await game.close();
  }
});
