// The page's main-thread tasks on Lighthouse's phone (412x823 CSS pixels at
// density 1.75, touch), read from a Chromium trace: every task longer than
// the threshold from the page's start until some seconds after the menu, named
// by what the game did in it (its start's steps, its frames, its log lines).
// Lighthouse times a phone four times slower than this machine and counts a
// task as blocking past 50 ms of that, so the default threshold is 12.5 ms
// observed; the sum of (4 x duration - 50 ms) over them is printed as an
// estimate of its total blocking time.
//   node web/long_tasks.mjs [WEB_DIR] [--query Q] [--after-menu S] [--threshold MS] [--trace FILE] [--profile N]
// --query appends a query to the page's address (e.g. density=full); --trace
// keeps the trace's JSON; --profile samples the page's script and prints
// under each task its N costliest functions by own time, and the time the
// task waited on drawing (its commit). Wasm functions are named only in a
// build linked with --profiling-funcs.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, GamePage, paths, startServer, webDir as defaultDir } from './tests/lib.mjs';

const args = process.argv.slice(2);
function option(name, fallback) {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  return args.splice(at, 2)[1];
}
const query = option('--query', '');
const afterMenuS = Number(option('--after-menu', '4'));
const thresholdMs = Number(option('--threshold', '12.5'));
const keepTrace = option('--trace', null);
const profileTop = Number(option('--profile', '0'));
const dir = path.resolve(args[0] || defaultDir);
if (!fs.existsSync(path.join(dir, 'peekaboo.wasm'))) {
  console.error(`no web build in ${dir} (web/build.sh makes one)`);
  process.exit(2);
}
const kSlowdown = 4;
// Lighthouse's trace of the page ends once the network is quiet: about the
// first 3 s of the page here, the start and the splash's first seconds.
const kLighthouseWindowMs = 3000;

const server = await startServer(dir);
// Chromium as Lighthouse starts it (web/lighthouse.mjs): its --use-gl flag
// leaves the page's compositing to the CPU, which reads every WebGL frame
// back on the page's thread.
const browser = await chromium.launch({
  executablePath: process.env.PEEKABOO_CHROMIUM || '/usr/bin/chromium',
  args: [...chromiumArgs, '--use-gl=swiftshader'],
});
const traceFile = keepTrace ? path.resolve(keepTrace) : path.join(os.tmpdir(), `peekaboo-trace-${process.pid}.json`);
try {
  const context = await browser.newContext({
    viewport: { width: 412, height: 823 },
    deviceScaleFactor: 1.75,
    isMobile: true,
    hasTouch: true,
  });
  const page = await context.newPage();
  const game = new GamePage(context, page);
  // Marks in the trace for what the game does: the page's hooks wrapped as
  // web/shell.js hands them to the module.
  await page.addInitScript(() => {
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set(m) {
        module = m;
        const wrap = (name, label) => {
          const own = m[name];
          m[name] = function (...a) {
            const r = own ? own.apply(this, a) : undefined;
            const text = label(...a);
            if (text) performance.mark(text);
            return r;
          };
        };
        let frames = 0;
        wrap('onBootStep', (done, total) => `boot ${done}/${total}`);
        wrap('postMainLoop', () => `frame ${++frames}`);
        wrap('print', (text) => `log ${String(text).slice(0, 60)}`);
      },
    });
  });
  await browser.startTracing(page, {
    path: traceFile,
    // Lighthouse's own set takes screenshots for its filmstrip, which reads
    // every frame back: the frames cost what they cost there.
    categories: [
      'devtools.timeline',
      'disabled-by-default-devtools.timeline',
      'disabled-by-default-devtools.screenshot',
      'blink.user_timing',
      'toplevel',
      ...(profileTop > 0 ? ['disabled-by-default-v8.cpu_profiler'] : []),
    ],
  });
  await page.goto(server.url + 'index.html' + (query ? '?' + query : ''));
  await game.waitForWidget(paths.play, 60000);
  await page.waitForTimeout(afterMenuS * 1000);
  const drawn = await page.evaluate(() => `${canvas.width}x${canvas.height}`);
  await browser.stopTracing();
  const info = game.lines.filter((l) => /density|software|resolution/i.test(l.text)).map((l) => l.text);
  await context.close();
  report(JSON.parse(fs.readFileSync(traceFile, 'utf8')), drawn, info);
} finally {
  await browser.close();
  await server.stop();
  if (!keepTrace) fs.rmSync(traceFile, { force: true });
}

function report(trace, drawn, info) {
  const events = trace.traceEvents || trace;
  const marks = events.filter((e) => e.cat && e.cat.includes('blink.user_timing') && (e.ph === 'R' || e.ph === 'I' || e.ph === 'n' || e.ph === 'b'));
  if (!marks.length) throw new Error('the trace has no marks of the game');
  const pid = marks[0].pid;
  const mainTid = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.pid === pid && e.args.name === 'CrRendererMain')?.tid;
  const start = events.find((e) => e.pid === pid && e.name === 'navigationStart')?.ts ?? Math.min(...marks.map((m) => m.ts));
  const tasks = events
    .filter((e) => e.pid === pid && e.tid === mainTid && e.ph === 'X' && e.name === 'RunTask' && e.dur / 1000 > thresholdMs)
    .sort((a, b) => a.ts - b.ts);
  let blocking = 0;
  let early = 0;
  let framesBlocking = 0;
  let frameCount = 0;
  const rows = [];
  const samples = profileTop > 0 ? profileSamples(events, pid, mainTid) : [];
  for (const t of tasks) {
    const inside = [...new Set(marks.filter((m) => m.ts >= t.ts && m.ts <= t.ts + t.dur).map((m) => m.name))];
    const ms = t.dur / 1000;
    const over = Math.max(0, kSlowdown * ms - 50);
    blocking += over;
    if (t.ts - start < kLighthouseWindowMs * 1000) early += over;
    const isFrame = inside.length > 0 && inside.every((n) => n.startsWith('frame ') || n.startsWith('log '));
    if (isFrame && inside.some((n) => n.startsWith('frame '))) {
      framesBlocking += over;
      frameCount += 1;
    }
    rows.push(
      `  at ${((t.ts - start) / 1000).toFixed(0).padStart(6)} ms: ${ms.toFixed(1).padStart(6)} ms (x4 ${(kSlowdown * ms).toFixed(0).padStart(4)})  ${inside.join(', ').slice(0, 140)}`,
    );
    if (profileTop > 0) rows.push(...taskProfile(t, events, samples, pid, mainTid));
  }
  for (const line of info) console.log('page: ' + line);
  console.log(`canvas drawn at ${drawn}; tasks over ${thresholdMs} ms on the page's thread:`);
  for (const r of rows) console.log(r);
  console.log(
    `estimated blocking time (x${kSlowdown}, over 50 ms): ${Math.round(early)} ms in the first ` +
      `${kLighthouseWindowMs / 1000} s, ${Math.round(blocking)} ms in all, of which ${frameCount} frames ` +
      `${Math.round(framesBlocking)} ms`,
  );
}

// The sampled stacks of the page's thread: [{ ts, name }] by leaf function,
// from the V8 profiler's chunks (its nodes arrive spread over them, written
// by a thread of the profiler's own under the id of the thread's profile).
function profileSamples(events, pid, tid) {
  const nodes = new Map();
  const out = [];
  const profiles = new Map();
  for (const e of events) {
    if (e.pid !== pid) continue;
    if (e.name === 'Profile' && e.tid === tid) profiles.set(e.id, e.args.data.startTime);
    if (e.name !== 'ProfileChunk' || !profiles.has(e.id)) continue;
    const data = e.args.data;
    for (const n of data.cpuProfile?.nodes || []) nodes.set(n.id, n.callFrame);
    let ts = profiles.get(e.id);
    const ids = data.cpuProfile?.samples || [];
    const deltas = data.timeDeltas || [];
    for (let i = 0; i < ids.length; i += 1) {
      ts += deltas[i] || 0;
      out.push({ ts, id: ids[i] });
    }
    profiles.set(e.id, ts);
  }
  for (const s of out) {
    const frame = nodes.get(s.id);
    s.name = frame ? frame.functionName || `(${frame.url ? frame.url.split('/').pop() : 'anonymous'})` : '?';
  }
  return out.sort((a, b) => a.ts - b.ts);
}

// A task's costliest functions by own time and its wait on drawing.
function taskProfile(task, events, samples, pid, tid) {
  const inTask = samples.filter((s) => s.ts >= task.ts && s.ts <= task.ts + task.dur);
  const lines = [];
  if (inTask.length > 1) {
    const step = (inTask[inTask.length - 1].ts - inTask[0].ts) / (inTask.length - 1) / 1000;
    const own = new Map();
    for (const s of inTask) if (s.name !== '(idle)' && s.name !== '(program)') own.set(s.name, (own.get(s.name) || 0) + 1);
    const top = [...own.entries()].sort((a, b) => b[1] - a[1]).slice(0, profileTop);
    for (const [name, count] of top) lines.push(`      ${(count * step).toFixed(1).padStart(6)} ms  ${name.slice(0, 100)}`);
  }
  const commit = events.find((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.name === 'Commit' && e.ts >= task.ts && e.ts <= task.ts + task.dur);
  if (commit) lines.push(`      ${(commit.dur / 1000).toFixed(1).padStart(6)} ms  (commit: the frame handed to the compositor)`);
  return lines;
}
