// Figures of the web build: the download (gzip, which every browser takes;
// brotli beside it, which browsers take over HTTPS), the time from page load
// to the first frame and to the menu, and the frame rate of a level's seeking
// phase in headless Chromium. Run it on two cores for the phone-like figure:
//   taskset -c 0,1 node web/measure.mjs [WEB_DIR]
// The download over its budget fails the run (exit 1); the times and the
// frame rate are reported against their targets.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { GamePage, launchBrowser, paths, startServer, webDir as defaultDir } from './tests/lib.mjs';

const dir = path.resolve(process.argv[2] || defaultDir);
const kDownloadBudget = 1.5 * 1024 * 1024;
const kFpsTarget = 30;
const kSampleSeconds = 5;

const kb = (n) => `${(n / 1024).toFixed(0)} KB`;

// The page's own files (not the compressed copies beside them), each as
// gzip and as brotli would carry it.
function downloadSizes(pack) {
  const parts = {};
  for (const name of fs.readdirSync(dir)) {
    const file = path.join(dir, name);
    if (/\.(br|gz)$/.test(name) || !fs.statSync(file).isFile()) continue;
    parts[name] = pack(fs.readFileSync(file)).length;
  }
  return parts;
}

const sizes = downloadSizes((b) => zlib.gzipSync(b, { level: 9 }));
const brotli = downloadSizes((b) => zlib.brotliCompressSync(b, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }));
const sum = (parts) => Object.values(parts).reduce((a, b) => a + b, 0);
const total = sum(sizes);
const listed = ['peekaboo.wasm', 'peekaboo.js', 'peekaboo.data'].map((n) => `${n} ${kb(sizes[n] ?? 0)}`).join(', ');
const sizeOk = total <= kDownloadBudget;
console.log(`web download (gzip): ${listed}; with the page ${kb(total)} (budget ${kb(kDownloadBudget)}: ${sizeOk ? 'met' : 'OVER'}); brotli ${kb(sum(brotli))}`);

const server = await startServer(dir);
const browser = await launchBrowser();
try {
  await measurePlay();
} catch (e) {
  // A machine too busy to reach the level in time gives no figure; that is
  // reported, and only the download decides the outcome.
  console.log('no frame rate measured: ' + (e && e.message ? e.message.split('\n')[0] : e));
} finally {
  await browser.close();
  await server.stop();
}
process.exit(sizeOk ? 0 : 1);

async function measurePlay() {
  const started = Date.now();
  // At the canvas's full resolution, the frame-rate hold kept off; the game
  // picks the top quality level (shadows on) from the memory it reports.
  const page = server.url + 'index.html?resolution=full#';
  const game = await GamePage.open(browser, page, { context: { viewport: { width: 1280, height: 720 } }, offline: true });
  await game.page.waitForFunction(() => window.peekaboo.firstFrameMs !== null, null, { timeout: 60000 });
  const firstFrame = await game.page.evaluate(() => window.peekaboo.firstFrameMs);
  await game.waitForLine(/^load$/, 60000);
  await game.waitForWidget(paths.play, 30000);
  const menu = await game.page.evaluate(() => performance.now());
  console.log(
    `page load to first frame ${(firstFrame / 1000).toFixed(1)} s, to the menu ${(menu / 1000).toFixed(1)} s ` +
      '(the splash itself lasts 7 s offline)',
  );

  await game.click(paths.dailyClose);
  await game.waitForActive(paths.dailyPanel, false);
  await game.click(paths.play);
  await game.click(paths.shopSelect);
  await game.click(paths.level1);
  await game.waitForLine(/^OnStart$/, 60000);
  // The intro's walk and the cutscene end at the objective panel; its OK
  // starts the seeking.
  await game.waitForWidget(paths.objectiveOk, 90000);
  await game.click(paths.objectiveOk);
  await game.waitForActive('GamePlay/Canvas/Controls', true, 30000);
  await game.page.waitForTimeout(1000);
  const sample = () => game.page.evaluate(() => [window.peekaboo.frames, performance.now()]);
  const [f0, t0] = await sample();
  await game.page.waitForTimeout(kSampleSeconds * 1000);
  const [f1, t1] = await sample();
  const fps = ((f1 - f0) * 1000) / (t1 - t0);
  const drawn = await game.page.evaluate(() => [canvas.width, canvas.height]);
  console.log(
    `GamePlay seeking: ${fps.toFixed(1)} fps over ${kSampleSeconds} s in a 1280x720 page, drawn at ` +
      `${drawn.join('x')} with shadows (target ${kFpsTarget}: ${fps >= kFpsTarget ? 'met' : 'missed'}); ` +
      `whole run ${((Date.now() - started) / 1000).toFixed(0)} s`,
  );
  if (game.errors.length) console.log('console errors:\n' + game.errors.join('\n'));
  await game.close();
}
