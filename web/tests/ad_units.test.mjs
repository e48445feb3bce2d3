// Ad units on a phone's page, online: their standard sizes in CSS pixels at
// the screen's density (the canvas draws up to twice the CSS pixels), the
// banner's strip kept free of the menu's buttons, and the MREC on the settings
// screen's slot, clear of the banner.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

function near(got, want, what) {
  assert.ok(Math.abs(got - want) <= 1, `${what}: ${got}, expected ${want}`);
}

async function waitForAd(game, format) {
  const handle = await game.page.waitForFunction(
    (f) => window.peekaboo && window.peekaboo.adUnits().find((a) => a.format === f),
    format,
    { timeout: 30000, polling: 100 },
  );
  return handle.jsonValue();
}

test('banner and MREC keep their CSS sizes and the buttons their room', { timeout: 90000 }, async () => {
  const game = await GamePage.open(env.browser, env.server.url, { context: phone });
  try {
    // The app-open ad first, closed by its button at the top right (104 x 44
    // CSS pixels, 16 from the top and right).
    const appOpen = await waitForAd(game, 'APPOPEN');
    assert.deepEqual([appOpen.x, appOpen.y, appOpen.width, appOpen.height], [0, 0, 390, 844]);
    await game.page.touchscreen.tap(390 - 16 - 52, 16 + 22);
    await game.waitForActive(paths.dailyPanel);
    await game.tap(paths.dailyClose);
    await game.waitForActive(paths.dailyPanel, false);
    const banner = await waitForAd(game, 'BANNER');
    near(banner.width, 320, 'banner width');
    near(banner.height, 50, 'banner height');
    near(banner.x, 35, 'banner left');
    near(banner.y + banner.height, 844, 'banner bottom');
    for (const button of ['DailyButton', 'ExitButton']) {
      const r = await game.waitForWidget('MainMenu/MainMenuPanel/' + button);
      assert.ok(r.y + r.height <= banner.y + 0.5, `${button} reaches ${r.y + r.height}, the banner starts at ${banner.y}`);
    }

    await game.tap('MainMenu/MainMenuPanel/SettingsButton');
    await game.waitForActive('MainMenu/SettingPanel');
    const mrec = await waitForAd(game, 'MREC');
    near(mrec.width, 300, 'MREC width');
    near(mrec.height, 250, 'MREC height');
    assert.ok(mrec.y + mrec.height <= banner.y + 0.5, `the MREC reaches ${mrec.y + mrec.height}, over the banner`);
    assert.deepEqual(game.errors, [], 'console errors:\n' + game.errors.join('\n'));
  } finally {
    await game.close();
  }
});
