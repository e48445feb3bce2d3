// Progress carried between browsers through the page's progress panel: the
// code and the downloaded file each bring the whole store to a fresh browser,
// which starts again showing it; a bad code is refused with its reason, and
// the store and the page stay as they were.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();
const view = { viewport: { width: 1280, height: 720 }, acceptDownloads: true };
const item = 'peekaboo-house/prefs.json';
const played = JSON.stringify({
  ints: { TotalCoins: 4321, TotalLevelUnlocked: 5, CurrentGun0: 1, CurrentGun3: 1, CurrentGun5: 1, SelectedGun: 3 },
  floats: { gunsFiller: 0.5 },
});

const storeOf = (game) => game.page.evaluate((k) => JSON.parse(localStorage.getItem(k)), item);

async function openPanel(game) {
  await game.waitForWidget(paths.play, 60000);
  await game.page.locator('#progress-button').click();
  await game.page.locator('#progress-panel').waitFor({ state: 'visible' });
}

// The player's device: a played store, whose code and file the panel gives.
async function exported() {
  const game = await GamePage.open(env.browser, env.server.url, { context: view, offline: true, storage: { [item]: played } });
  try {
    await openPanel(game);
    const code = await game.page.locator('#progress-code').inputValue();
    const download = game.page.waitForEvent('download');
    await game.page.locator('#progress-download').click();
    const file = await (await download).path();
    return { code, file: await readFile(file, 'utf8'), store: await storeOf(game) };
  } finally {
    await game.close();
  }
}

function assertSameStore(got, want) {
  assert.deepEqual(got.ints, want.ints);
  assert.deepEqual(got.floats, want.floats);
}

test('a code and a file each bring the whole store to another browser; a bad code changes nothing', { timeout: 240000 }, async () => {
  const from = await exported();
  assert.match(from.code, /^PBH1-[A-Za-z0-9_-]+$/);
  assert.equal(from.store.ints.TotalCoins, 4321);
  const file = JSON.parse(from.file);
  assert.equal(file['peekaboo-house-progress'], 1);
  assertSameStore(file.store, from.store);

  // A fresh browser: first the code with one character changed, then a code
  // of nothing, then the code itself.
  const game = await GamePage.open(env.browser, env.server.url, { context: view, offline: true });
  const page = game.page;
  try {
    await openPanel(game);
    const before = await page.evaluate((k) => localStorage.getItem(k), item);
    const at = 12;
    const typo = from.code.slice(0, at) + (from.code[at] === 'A' ? 'B' : 'A') + from.code.slice(at + 1);
    const refusals = [
      [typo, /Not imported: the code's checksum does not match.*Your progress here is unchanged\./],
      ['PBH7-abc', /Not imported: the code comes from a newer version of the game \(PBH7-\)/],
      ['my coins please', /Not imported: that is not a progress code/],
    ];
    for (const [code, why] of refusals) {
      await page.locator('#progress-import-code').fill(code);
      await page.locator('#progress-import').click();
      assert.match(await page.locator('#progress-status').textContent(), why);
    }
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), item), before, 'the store is untouched');
    assert.equal(await game.text(paths.coins), '0', 'and the page did not start again');

    // Keys typed into the panel are the panel's: the game's own key handler
    // would turn Backspace down.
    const box = page.locator('#progress-import-code');
    await box.fill('');
    await box.pressSequentially('PBH1-ab');
    await box.press('Backspace');
    assert.equal(await box.inputValue(), 'PBH1-a');

    await page.locator('#progress-import-code').fill(from.code);
    const reloaded = page.waitForEvent('load');
    await page.locator('#progress-import').click();
    await reloaded;
    await game.waitForWidget(paths.play, 60000);
    await page.waitForFunction((p) => window.peekaboo.widgetText(p) === '4321', paths.coins, { timeout: 10000 });
    assertSameStore(await storeOf(game), from.store);
  } finally {
    await game.close();
  }

  // Another fresh browser, from the file.
  const second = await GamePage.open(env.browser, env.server.url, { context: view, offline: true });
  try {
    await openPanel(second);
    await second.page.locator('#progress-file').setInputFiles({
      name: 'peekaboo-house-progress.json',
      mimeType: 'application/json',
      buffer: Buffer.from(from.file),
    });
    const reloaded = second.page.waitForEvent('load');
    await second.page.locator('#progress-import-file').click();
    await reloaded;
    await second.waitForWidget(paths.play, 60000);
    await second.page.waitForFunction((p) => window.peekaboo.widgetText(p) === '4321', paths.coins, { timeout: 10000 });
    assertSameStore(await storeOf(second), from.store);
    assert.deepEqual(second.errors, []);
  } finally {
    await second.close();
  }
});
