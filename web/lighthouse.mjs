// The browser's own audits of the web build: Lighthouse (pinned in
// package.json) on Debian's Chromium, mobile and desktop, against the page
// served by web/serve.py as a real server would (compressed copies, MIME
// types). Prints the four category scores of each and fails (exit 1) when one
// is under its target:
//   node web/lighthouse.mjs [WEB_DIR] [--keep DIR]   (default build-wasm/web)
// --keep writes each full report (JSON) into DIR. Takes about a minute a run.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { root, startServer, webDir as defaultDir } from './tests/lib.mjs';

const run = promisify(execFile);
const args = process.argv.slice(2);
const keepAt = args.indexOf('--keep');
const keep = keepAt >= 0 ? path.resolve(args.splice(keepAt, 2)[1]) : null;
const dir = path.resolve(args[0] || defaultDir);
if (!fs.existsSync(path.join(dir, 'peekaboo.wasm'))) {
  console.error(`no web build in ${dir} (web/build.sh makes one)`);
  process.exit(2);
}

// Desktop performance is reported, not held to a figure: the phone is the harder case.
const targets = { performance: { mobile: 85, desktop: 0 }, accessibility: 100, 'best-practices': 100, seo: 100 };
const target = (category, form) => (typeof targets[category] === 'object' ? targets[category][form] : targets[category]);
const lighthouse = path.join(root, 'web', 'node_modules', '.bin', 'lighthouse');
if (!fs.existsSync(lighthouse)) {
  console.error('Lighthouse is not installed: npm ci --prefix web');
  process.exit(2);
}
// Software WebGL on a machine without a GPU; no sandbox for root in a container.
const chromeFlags = '--headless=new --no-sandbox --use-gl=swiftshader --use-angle=swiftshader --enable-unsafe-swiftshader';

const server = await startServer(dir);
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'peekaboo-lighthouse-'));
let ok = true;
try {
  for (const form of ['mobile', 'desktop']) {
    const report = path.join(out, `${form}.json`);
    const flags = [
      server.url + 'index.html',
      '--quiet',
      `--chrome-flags=${chromeFlags}`,
      '--output=json',
      `--output-path=${report}`,
      '--only-categories=performance,accessibility,best-practices,seo',
      // The mobile run is Lighthouse's default: a mid-range phone on slow 4G.
      ...(form === 'desktop' ? ['--preset=desktop'] : []),
    ];
    try {
      await run(lighthouse, flags, {
        env: { ...process.env, CHROME_PATH: process.env.CHROME_PATH || '/usr/bin/chromium' },
        maxBuffer: 64 * 1024 * 1024,
        timeout: 240000,
      });
    } catch (e) {
      console.log(`${form}: Lighthouse failed: ${(e.stderr || e.message || '').toString().trim().split('\n').pop()}`);
      ok = false;
      continue;
    }
    const r = JSON.parse(fs.readFileSync(report, 'utf8'));
    if (keep) {
      fs.mkdirSync(keep, { recursive: true });
      fs.copyFileSync(report, path.join(keep, `${form}.json`));
    }
    const scores = Object.entries(r.categories).map(([id, c]) => {
      const score = Math.round((c.score ?? 0) * 100);
      const met = score >= target(id, form);
      ok &&= met;
      return `${id} ${score}${met ? '' : ` (target ${target(id, form)})`}`;
    });
    const m = r.audits.metrics?.details?.items?.[0] ?? {};
    console.log(`${form}: ${scores.join(', ')}`);
    console.log(
      `  FCP ${m.firstContentfulPaint} ms, LCP ${m.largestContentfulPaint} ms, TBT ${m.totalBlockingTime} ms, ` +
        `CLS ${m.cumulativeLayoutShift}, speed index ${m.speedIndex} ms`,
    );
    // What pulled a category down: the failed audits that carry weight.
    for (const [id, c] of Object.entries(r.categories)) {
      if ((c.score ?? 0) * 100 >= target(id, form)) continue;
      const failed = c.auditRefs
        .filter((ref) => ref.weight > 0 && (r.audits[ref.id].score ?? 1) < 0.9)
        .map((ref) => `${ref.id}${r.audits[ref.id].displayValue ? ` (${r.audits[ref.id].displayValue})` : ''}`);
      if (failed.length) console.log(`  ${id} lost on: ${failed.join(', ')}`);
    }
    for (const w of r.runWarnings || []) console.log(`  warning: ${w}`);
  }
} finally {
  await server.stop();
  fs.rmSync(out, { recursive: true, force: true });
}
process.exit(ok ? 0 : 1);
