// The canvas's density on a browser whose WebGL is software (SwiftShader, as
// on every machine these tests run on): CSS pixels, said once in the log, and
// the layout follows it; ?density=full keeps the screen's, up to twice.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { GamePage, paths, usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function openAt(query) {
  const context = await env.browser.newContext(phone);
  const page = await context.newPage();
  const game = new GamePage(context, page);
  await page.goto(env.server.url + 'index.html' + query);
  await page.waitForFunction(() => window.peekaboo.firstFrameMs !== null || window.peekaboo.failed, null, {
    timeout: 60000,
  });
  return game;
}

const said = (game) => game.gameLines().filter((l) => /software renderer/.test(l));

test('software WebGL draws at CSS pixels and says so once; the widgets stay where the page shows them', async () => {
  const game = await openAt('');
  try {
    const size = await game.page.evaluate(() => [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]);
    assert.deepEqual(size.slice(0, 2), size.slice(2), `canvas ${size[0]}x${size[1]} for a ${size[2]}x${size[3]} box`);
    assert.equal(said(game).length, 1, game.tail());
    assert.match(said(game)[0], /SwiftShader.*drawn at CSS pixels, not at the screen's 300% density/);
    // The splash gives way to the menu; its Play button lies inside the page.
    const play = await game.waitForWidget(paths.play, 60000);
    assert.ok(play.x >= 0 && play.x + play.width <= 390 && play.y >= 0 && play.y + play.height <= 844, JSON.stringify(play));
    assert.deepEqual(game.errors, []);
  } finally {
    await game.close();
  }
});

for (const query of ['?density=full', '?resolution=full']) {
  test(`${query} keeps the screen's density (capped at twice the CSS size)`, async () => {
    const game = await openAt(query);
    try {
      const size = await game.page.evaluate(() => [canvas.width, canvas.height]);
      assert.deepEqual(size, [780, 1688]);
      assert.equal(said(game).length, 1);
      assert.match(said(game)[0], /keeps the screen's density/);
    } finally {
      await game.close();
    }
  });
}
