// The preference store in the page's localStorage: one item holding the same
// document as the desktop file. A corrupt item is named in one error line,
// kept aside and replaced, and the game still starts; values the game wrote,
// and the device identifier, survive a reload.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const item = 'peekaboo-house/prefs.json';
const deviceItem = 'peekaboo-house/device-id';

const env = usePageAndBrowser();

const view = { viewport: { width: 1280, height: 720 } };
const readStore = (game) => game.page.evaluate((key) => JSON.parse(localStorage.getItem(key)), item);

test('a corrupt stored item: one error line, a copy kept aside, and the game starts', { timeout: 60000 }, async () => {
  const broken = '{"ints": {"TotalCoins": 12';
  const game = await GamePage.open(env.browser, env.server.url, { context: view, offline: true, storage: { [item]: broken } });
  try {
    await game.waitForLine(/^load$/);
    await game.waitForWidget(paths.play);
    const errors = game.gameLines().filter((l) => l.startsWith('prefs:'));
    assert.equal(errors.length, 1, 'log:\n' + game.tail());
    assert.match(
      errors[0],
      /prefs: cannot read localStorage item peekaboo-house\/prefs\.json \(.+\); kept it as (peekaboo-house\/prefs\.json\.corrupt-\d{8}T\d{6}); starting with an empty store$/,
    );
    const aside = /kept it as (\S+);/.exec(errors[0])[1];
    assert.equal(await game.page.evaluate((k) => localStorage.getItem(k), aside), broken);
    assert.equal(await game.text(paths.coins), '0');
    // Whatever the game has written since is a sound document again.
    const doc = await readStore(game);
    assert.ok(doc === null || (typeof doc.ints === 'object' && typeof doc.floats === 'object'));
  } finally {
    await game.close();
  }
});

// Items no save of ours writes: each is named in one error line and the game
// starts. A document in another layout, or nested past the store's limit
// (which once overflowed the page's stack at every load), is kept aside whole;
// one value of the wrong kind is dropped alone, and the other values are kept.
const badItems = [
  {
    name: 'a flat document of another layout',
    text: JSON.stringify({ TotalCoins: 777, TotalLevelUnlocked: 4 }),
    line: /\(unknown member "TotalCoins" and 1 more: a store holds only "ints" and "floats"\); kept it as \S+; starting with an empty store$/,
    coins: '0',
    keptAside: true,
  },
  {
    name: 'a value nested 20,000 deep',
    text: '{"ints":{"a":' + '['.repeat(20000) + ']'.repeat(20000) + '}}',
    line: /\(it nests more than 64 levels deep, and a store nests 2\); kept it as \S+; starting with an empty store$/,
    coins: '0',
    keptAside: true,
  },
  {
    name: 'one value of the wrong kind',
    text: JSON.stringify({ ints: { TotalCoins: 321, TotalLevelUnlocked: 'four' }, floats: {} }),
    line: /^prefs: dropped 1 key of localStorage item peekaboo-house\/prefs\.json that does not read: int "TotalLevelUnlocked" is not a 32-bit integer \(found "four"\); the other 1 key is kept$/,
    coins: '321',
    keptAside: false,
  },
];

for (const bad of badItems) {
  test(`a stored item with ${bad.name}: one error line, and the game starts`, { timeout: 60000 }, async () => {
    const game = await GamePage.open(env.browser, env.server.url, { context: view, offline: true, storage: { [item]: bad.text } });
    try {
      await game.waitForLine(/^load$/);
      await game.waitForWidget(paths.play);
      const errors = game.gameLines().filter((l) => l.startsWith('prefs:'));
      assert.equal(errors.length, 1, 'log:\n' + game.tail());
      assert.match(errors[0], bad.line);
      assert.equal(await game.text(paths.coins), bad.coins);
      if (bad.keptAside) {
        const aside = /kept it as (\S+);/.exec(errors[0])[1];
        assert.equal(await game.page.evaluate((k) => localStorage.getItem(k), aside), bad.text);
      }
      assert.ok(!game.errors.some((e) => e.startsWith('page error')), 'page errors:\n' + game.errors.join('\n'));
    } finally {
      await game.close();
    }
  });
}

test('stored values are read at start, and what the game writes survives a reload, as does the device', { timeout: 90000 }, async () => {
  const seeded = JSON.stringify({ ints: { TotalCoins: 1234 }, floats: {} });
  const game = await GamePage.open(env.browser, env.server.url, { context: view, offline: true, storage: { [item]: seeded } });
  try {
    await game.waitForLine(/^load$/);
    await game.waitForWidget(paths.play);
    assert.equal(await game.text(paths.coins), '1234');
    const device = await game.page.evaluate((k) => localStorage.getItem(k), deviceItem);
    assert.match(device ?? '', /^[0-9a-f]{32}$/);
    await game.click(paths.dailyClose);
    await game.waitForActive(paths.dailyPanel, false);
    // Leaving the shop with a mum stores her index.
    await game.click(paths.play);
    await game.click('MainMenu/GunSelectionPanel/FemaleTab');
    await game.click(paths.shopSelect);
    await game.waitForActive(paths.levels);
    await game.page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).ints.SelectedGun === 5, item);

    await game.page.reload();
    game.lines = [];
    await game.waitForLine(/^load$/);
    await game.waitForWidget(paths.play);
    assert.equal(await game.text(paths.coins), '1234');
    const doc = await readStore(game);
    assert.equal(doc.ints.TotalCoins, 1234);
    assert.equal(doc.ints.SelectedGun, 5);
    assert.equal(await game.page.evaluate((k) => localStorage.getItem(k), deviceItem), device);
    assert.deepEqual(game.errors, [], 'console errors:\n' + game.errors.join('\n'));
  } finally {
    await game.close();
  }
});
