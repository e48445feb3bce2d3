// The page on a slow phone: Lighthouse's slow-4G link (150 ms round trip,
// 1.6 Mbps down, 750 Kbps up) and a CPU four times slower, emulated by
// Chromium itself, with the build served by web/serve.py so its compressed
// copies are what travels. The game's first frame must come within 6 s of the
// page's start, the files must travel compressed, and no task of the start
// may hold the page for long.
import assert from 'node:assert/strict';
import os from 'node:os';
import { test } from 'node:test';
import { usePageAndBrowser } from './lib.mjs';

const env = usePageAndBrowser();

// Lighthouse's mobile figures (its "slow 4G" throttling).
const kSlow4g = { latency: 150, downloadThroughput: (1.6 * 1024 * 1024) / 8, uploadThroughput: (750 * 1024) / 8 };
// Chromium slows the page's own thread; the browser's other processes (its GPU
// process draws with SwiftShader on the CPU) share what cores there are, so on
// a machine of fewer than four cores the slowed CPU would time the machine, not
// the page: there only the network is slowed.
const kCpuSlowdown = os.availableParallelism() >= 4 ? 4 : 1;
const kFirstFrameBudgetMs = 6000;
// The start runs a piece an animation frame; none may block the page longer
// than this, even on the slowed CPU (a cold browser's first WebGL context and
// the first drawn frame are the largest).
const kLongestTaskMs = 1000;

test('the first game frame comes within 6 s on slow 4G (and a slow CPU where there are cores for it)', async () => {
  const context = await env.browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    page.on('pageerror', (e) => errors.push(e.message));
    await page.addInitScript(() => {
      window.__longTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__longTasks.push(Math.round(e.duration));
      }).observe({ type: 'longtask', buffered: true });
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    // The browser's cache would hide the download (serve.py answers no-cache,
    // but a fresh context has nothing cached anyway).
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', { offline: false, ...kSlow4g });
    if (kCpuSlowdown > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: kCpuSlowdown });

    await page.goto(env.server.url + 'index.html');
    await page.waitForFunction(() => window.peekaboo.firstFrameMs !== null || window.peekaboo.failed, null, {
      timeout: 60000,
      polling: 100,
    });
    const seen = await page.evaluate(() => ({
      firstFrameMs: window.peekaboo.firstFrameMs,
      failed: window.peekaboo.failed,
      longTasks: window.__longTasks,
      files: performance.getEntriesByType('resource').map((e) => ({
        name: e.name.split('/').pop(),
        encoded: e.encodedBodySize,
        decoded: e.decodedBodySize,
      })),
    }));
    assert.equal(seen.failed, null);
    const travelled = seen.files.reduce((sum, f) => sum + f.encoded, 0);
    console.log(
      `first frame ${(seen.firstFrameMs / 1000).toFixed(2)} s on slow 4G with a ${kCpuSlowdown}x slower CPU; ` +
        `${Math.round(travelled / 1024)} KB travelled; longest task ${Math.max(0, ...seen.longTasks)} ms`,
    );
    // The large files come compressed, each asked for once.
    for (const name of ['peekaboo.wasm', 'peekaboo.data', 'peekaboo.js']) {
      const fetched = seen.files.filter((f) => f.name === name);
      assert.equal(fetched.length, 1, `${name} fetched ${fetched.length} times`);
      assert.ok(fetched[0].encoded < fetched[0].decoded * 0.5, `${name} travelled uncompressed: ${JSON.stringify(fetched[0])}`);
    }
    assert.ok(seen.firstFrameMs <= kFirstFrameBudgetMs, `first frame at ${Math.round(seen.firstFrameMs)} ms`);
    assert.ok(
      seen.longTasks.every((d) => d <= kLongestTaskMs),
      `a start-up task ran ${Math.max(...seen.longTasks)} ms (all: ${seen.longTasks.join(', ')})`,
    );
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
