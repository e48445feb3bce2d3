// The page hands the browser's prefers-reduced-motion to the game at start and
// on every change, and the player's own choice on the settings page outranks
// it. The settings page's Motion label reads what is in force.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();
const motionState = 'MainMenu/ComfortPanel/Panel/Motion/State';
const view = { viewport: { width: 1280, height: 720 } };

async function waitForMotion(game, state) {
  await game.page.waitForFunction(
    ([p, s]) => window.peekaboo && window.peekaboo.widgetText(p) === s,
    [motionState, state],
    { timeout: 15000 },
  );
}

test('the system setting reaches the game, at start and when it changes', { timeout: 90000 }, async () => {
  const game = await GamePage.open(env.browser, env.server.url, {
    context: { ...view, reducedMotion: 'reduce' },
    offline: true,
  });
  try {
    await game.waitForLine(/^load$/);
    await game.waitForWidget(paths.play);
    await waitForMotion(game, 'ON');
    await game.page.emulateMedia({ reducedMotion: 'no-preference' });
    await waitForMotion(game, 'OFF');
    await game.page.emulateMedia({ reducedMotion: 'reduce' });
    await waitForMotion(game, 'ON');
  } finally {
    await game.close();
  }
});

test("the player's choice outranks the system setting, and is kept", { timeout: 90000 }, async () => {
  const game = await GamePage.open(env.browser, env.server.url, {
    context: { ...view, reducedMotion: 'reduce' },
    offline: true,
  });
  try {
    await game.waitForLine(/^load$/);
    await game.waitForWidget(paths.play);
    await waitForMotion(game, 'ON');
    // Full motion chosen while the system asks for reduced.
    assert.equal(await game.page.evaluate(() => window.peekaboo.call('ComfortSettings.ToggleReducedMotion')), '');
    await waitForMotion(game, 'OFF');
    await game.page.emulateMedia({ reducedMotion: 'no-preference' });
    await game.page.emulateMedia({ reducedMotion: 'reduce' });
    await game.page.waitForTimeout(300);
    assert.equal(await game.text(motionState), 'OFF');
    const stored = await game.page.evaluate(() => JSON.parse(localStorage.getItem('peekaboo-house/prefs.json') || '{}'));
    assert.equal(stored.ints && stored.ints.ReducedMotion, 2);
  } finally {
    await game.close();
  }
});
