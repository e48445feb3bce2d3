// Each screen a new player meets, online with the ads showing, at a phone's
// size and a desktop's: the daily rewards, the menu, the shop, the levels,
// settings, a level's intro, objective and search, and its complete panel.
// Each is screenshotted and checked: the canvas shows a picture, a button of
// the screen has its colour where the game says it is, the test ads' grey
// fills each ad unit, and no button a press can reach lies under an ad.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();

const sizes = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
  desktop: { viewport: { width: 1280, height: 720 } },
};

const adGrey = [217, 217, 217];
const purple = [87, 41, 126]; // the skip and pause buttons
const pink = [173, 21, 81]; // a panel's main button

// A screen: how to tell it is up, and the button whose colour shows it.
const screens = {
  daily: { wait: paths.dailyClose, button: paths.dailyClose, colour: [97, 97, 97] },
  menu: { wait: paths.play, button: paths.play, colour: [46, 125, 50] },
  shop: { wait: paths.shopSelect, button: paths.shopSelect, colour: [46, 125, 50] },
  levels: { wait: paths.level1, button: paths.level1, colour: [255, 255, 255] },
  // The settings panel fades in for 2.5 s, behind an interstitial.
  settings: { active: 'MainMenu/SettingPanel', settle: 2700, interstitial: true, button: 'MainMenu/SettingPanel/Panel/BackButton', colour: null },
  intro: { wait: 'GamePlay/Canvas/Skip', button: 'GamePlay/Canvas/Skip', colour: purple },
  objective: { wait: paths.objectiveOk, button: paths.objectiveOk, colour: pink },
  seeking: { interstitial: true, wait: 'GamePlay/Canvas/GamePlayBtnPanel/PauseButton', button: 'GamePlay/Canvas/GamePlayBtnPanel/PauseButton', colour: purple },
  complete: { interstitial: true, wait: 'GamePlay/Canvas/CompletePanel/Window/NextButton', button: 'GamePlay/Canvas/CompletePanel/Window/NextButton', colour: pink },
};

function overlaps(a, b) {
  const e = 0.5;
  return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height && b.y + e < a.y + a.height;
}

function near(got, want, tol, what) {
  assert.ok(got.every((c, i) => Math.abs(c - want[i]) <= tol), `${what}: ${got.join(' ')}, expected ${want.join(' ')} within ${tol}`);
}

// The screenshot's pixels at CSS points, and how many colours a 12x12 grid
// over the whole picture meets: decoded by the page itself, so the test needs
// no image library.
function readShot(page, png, points, scale) {
  return page.evaluate(
    async ([b64, pts, s]) => {
      const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
      const img = await createImageBitmap(blob);
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d', { willReadFrequently: true });
      g.drawImage(img, 0, 0);
      const at = (x, y) => Array.from(g.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3));
      const seen = new Set();
      for (let i = 0; i < 12; i++)
        for (let j = 0; j < 12; j++) seen.add(at(((i + 0.5) * img.width) / 12, ((j + 0.5) * img.height) / 12).join(','));
      return { pixels: pts.map(([x, y]) => at(x * s, y * s)), colours: seen.size };
    },
    [png.toString('base64'), points, scale],
  );
}

async function dismissFullScreenAd(game, touch) {
  const ads = await game.page.evaluate(() => window.peekaboo.adUnits());
  const full = ads.find((a) => ['APPOPEN', 'INTERSTITIAL', 'REWARDED'].includes(a.format));
  if (!full) return false;
  // The close button sits at the top right (104 x 44 CSS pixels, 16 from the top and right).
  const x = full.x + full.width - 16 - 52, y = full.y + 16 + 22;
  if (touch) await game.page.touchscreen.tap(x, y);
  else await game.page.mouse.click(x, y);
  return true;
}

async function shoot(game, name, dir, size, scale, touch) {
  const screen = screens[name];
  const page = game.page;
  // An interstitial the game shows on the way is closed as a player would.
  await page.waitForTimeout(300);
  while (await dismissFullScreenAd(game, touch)) await page.waitForTimeout(300);
  if (screen.wait) await game.waitForWidget(screen.wait);
  if (screen.active) await game.waitForActive(screen.active);
  if (screen.interstitial) {
    // Closed by its button at the top right, as the app-open ad is.
    await page.waitForTimeout(800);
    const vw = page.viewportSize().width;
    if (touch) await page.touchscreen.tap(vw - 16 - 52, 16 + 22);
    else await page.mouse.click(vw - 16 - 52, 16 + 22);
  }
  // Let the panel's opening animation and the ads settle.
  await page.waitForTimeout(screen.settle || 1200);
  while (await dismissFullScreenAd(game, touch)) await page.waitForTimeout(screen.settle || 1200);
  const file = path.join(dir, `${size}-${name}.png`);
  const png = await page.screenshot({ path: file });
  const [ads, buttons] = await page.evaluate(() => [window.peekaboo.adUnits(), window.peekaboo.buttons()]);
  const button = screen.button ? await game.widget(screen.button) : null;
  const points = [];
  if (button) points.push([button.x + Math.max(4, button.width * 0.05), button.y + button.height / 2]);
  for (const ad of ads) points.push([ad.x + 8, ad.y + ad.height / 2]);
  const shot = await readShot(page, png, points, scale);
  const what = `${size} ${name} (${file})`;
  assert.ok(shot.colours >= 8, `${what}: the picture is nearly blank, ${shot.colours} colours`);
  if (button && screen.colour) near(shot.pixels[0], screen.colour, 16, `${what}: ${screen.button}`);
  if (process.env.PEEKABOO_PRINT_SHOTS) console.log(what, JSON.stringify(shot.pixels), JSON.stringify(buttons.map((b) => b.path)));
  ads.forEach((ad, i) => near(shot.pixels[i + (button ? 1 : 0)], adGrey, 6, `${what}: the ${ad.format}`));
  assert.ok(ads.some((a) => a.format === 'BANNER'), `${what}: no banner`);
  for (const b of buttons)
    for (const ad of ads) assert.ok(!overlaps(b, ad), `${what}: ${b.path} ${JSON.stringify(b)} lies under the ${ad.format} ${JSON.stringify(ad)}`);
  // The page's own bar (on the menu) covers none of the game's buttons, nor its star total.
  const pageBar = page.locator('#page-bar');
  if (await pageBar.isVisible()) {
    const bar = await pageBar.boundingBox();
    const stars = await game.widget('MainMenu/MainMenuPanel/StarBar');
    for (const b of [...buttons, { path: 'StarBar', ...stars }])
      assert.ok(!overlaps(b, bar), `${what}: the page bar ${JSON.stringify(bar)} lies over ${b.path} ${JSON.stringify(b)}`);
  }
  return { ads, buttons };
}

for (const [size, context] of Object.entries(sizes)) {
  test(`every screen at ${size} size shows its look with the ads clear of the buttons`, { timeout: 60000 }, async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `peekaboo-screens-${size}-`));
    const touch = !!context.hasTouch;
    const scale = context.deviceScaleFactor || 1;
    const game = await GamePage.open(env.browser, env.server.url, { context });
    const call = async (op, arg) => assert.equal(await game.page.evaluate(([o, a]) => window.peekaboo.call(o, a), [op, arg]), '', op);
    const press = (p) => (touch ? game.tap(p) : game.click(p));
    try {
      // The app-open ad comes first; the daily rewards wait under it.
      await game.page.waitForFunction(() => window.peekaboo.adUnits().some((a) => a.format === 'APPOPEN'), null, { timeout: 30000 });
      await dismissFullScreenAd(game, touch);
      await shoot(game, 'daily', dir, size, scale, touch);
      await press(paths.dailyClose);
      await game.waitForActive(paths.dailyPanel, false);
      await shoot(game, 'menu', dir, size, scale, touch);
      await press('MainMenu/MainMenuPanel/SettingsButton');
      await shoot(game, 'settings', dir, size, scale, touch);
      await press('MainMenu/SettingPanel/Panel/BackButton');
      await game.waitForActive('MainMenu/SettingPanel', false);
      await press(paths.play);
      await shoot(game, 'shop', dir, size, scale, touch);
      await press(paths.shopSelect);
      await shoot(game, 'levels', dir, size, scale, touch);
      await call('Tamsel_MainMenuManager.SelectLevel', 0);
      await shoot(game, 'intro', dir, size, scale, touch);
      // The intro's own end, without its 20 s.
      await call('Tamsel_GameplayManager.OnStart');
      await shoot(game, 'objective', dir, size, scale, touch);
      await press(paths.objectiveOk);
      await shoot(game, 'seeking', dir, size, scale, touch);
      await call('Tamsel_GameplayManager.SetHideIndex', 1);
      await call('Tamsel_GameplayManager.SetHiddnBabyIndex', 0);
      await call('Tamsel_GameplayManager.LevelCompCheck');
      await shoot(game, 'complete', dir, size, scale, touch);
      assert.deepEqual(game.errors, [], 'console errors:\n' + game.errors.join('\n'));
    } finally {
      await game.close();
    }
  });
}
