// ?record=1: the page records the played session as a driver script, which
// peekaboo.recording() returns and the Save recording button downloads; where
// a desktop build is at hand (PEEKABOO_NATIVE, or build-test/peekaboo), its
// headless replay prints the log lines the page printed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { GamePage, paths, root, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();

test('a recorded page session is a script the driver replays', { timeout: 120000 }, async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 720 }, acceptDownloads: true });
  const page = await context.newPage();
  const game = new GamePage(context, page);
  await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'onLine', { get: () => false }));
  await page.goto(env.server.url + 'index.html?record=1');
  try {
    await game.waitForLine(/^load$/);
    await game.click(paths.dailyClose);
    await game.waitForActive(paths.dailyPanel, false);
    await game.click(paths.play);
    await game.waitForActive(paths.shop);
    const script = await page.evaluate(() => window.peekaboo.recording());
    assert.match(script, /^seed 1$/m);
    assert.match(script, /^network offline$/m);
    assert.match(script, /^date \d{4}-\d\d-\d\d$/m);
    assert.match(script, /^boot$/m);
    assert.match(script, /^(press|release) MainMenu\/DailyReward\/Panel\/CloseButton$/m);
    assert.match(script, /^(press|release) MainMenu\/MainMenuPanel\/PlayButton$/m);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-recording')]);
    const saved = fs.readFileSync(await download.path(), 'utf8');
    // The same session, up to boot at least (it has gone on since).
    assert.ok(saved.startsWith(script.slice(0, script.indexOf('\nboot\n') + 6)), saved.slice(0, 400));

    const native = process.env.PEEKABOO_NATIVE || path.join(root, 'build-test', 'peekaboo');
    if (fs.existsSync(native)) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'peekaboo-replay-'));
      try {
        fs.writeFileSync(path.join(dir, 'session.script'), script);
        const out = execFileSync(native, ['--headless', '--script', path.join(dir, 'session.script'), '--seed', '1',
          '--data-dir', path.join(dir, 'data'), '--scenes', path.join(root, 'scenes')], { encoding: 'utf8' });
        const replayed = out.split('\n').filter((l) => l.startsWith('['));
        const played = game.lines.map((l) => l.text).filter((t) => /^\[\s*[\d.]+\]/.test(t));
        assert.deepEqual(played.slice(0, replayed.length), replayed);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
    assert.deepEqual(game.errors, [], 'console errors:\n' + game.errors.join('\n'));
  } finally {
    await game.close();
  }
});
