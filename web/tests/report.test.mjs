// The analytics report page in the browser: a scripted headless session of the
// desktop build writes its analytics log, `peekaboo --report` turns it into a
// page, and the figures the page shows are checked against the log's events.
// The page must load nothing from elsewhere and show the log's texts as text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launchBrowser, root } from './lib.mjs';

// The desktop build the Release tests made (test.sh) or a developer's own.
const game = [process.env.PEEKABOO_BIN, path.join(root, 'build-test', 'peekaboo'), path.join(root, 'build', 'peekaboo')]
  .filter(Boolean)
  .find((p) => fs.existsSync(p));

let browser;
let dir;
before(async () => {
  if (!game) return;
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'peekaboo-report-'));
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Two runs of the game on one data folder, so the log holds two sessions.
function playSession(dataDir, seed) {
  const script = path.join(dir, 'session.script');
  fs.writeFileSync(script, 'network online\nboot\nplay-randomly 40 avoid RejectButton YesButton\n');
  execFileSync(game, ['--headless', '--script', script, '--data-dir', dataDir, '--seed', String(seed),
    '--scenes', path.join(root, 'scenes')], { stdio: 'ignore' });
}

// A scripted run (its comments say what it plays): a daily claim, a level won,
// one lost after a revive, rewarded ads taken and skipped.
const scriptedSession = path.join(root, 'tests', 'engine', 'app', 'report_session.script');

// The level funnel, rewarded outcomes and daily days, counted here from the
// log's events: the screen events name no level, so each goes to the level of
// the session's latest LevelNStart, once per play, and none after a race's
// Mode_Screen.
function gameFiguresFrom(text) {
  const levels = {}, outcomes = { rewarded: 0, skipped: 0, failed: 0 }, days = {};
  const level = (n) => (levels[n] ??= { starts: 0, wins: 0, fails: 0, revives: 0 });
  let play = null, lastT = null;
  for (const raw of text.split('\n')) {
    if (raw === '') continue;
    const line = JSON.parse(raw);
    if (lastT === null || line.t < lastT) play = null;
    lastT = line.t;
    if (line.kind !== 'event') continue;
    const m = /^Level(\d+)(Start|End)$/.exec(line.name);
    if (m && m[2] === 'Start') {
      level(m[1]).starts++;
      play = { level: m[1], won: false, failed: false, shows: 0 };
    } else if (m) {
      if (!(play?.level === m[1] && play.won)) level(m[1]).wins++;
      if (play?.level === m[1]) play.won = true;
    } else if (line.name === 'GameComplete_Screen') {
      if (play && !play.won) level(play.level).wins++;
      if (play) play.won = true;
    } else if (line.name === 'GameFailed_Screen') {
      if (play && !play.failed) level(play.level).fails++;
      if (play) play.failed = true;
    } else if (line.name === 'Gameplay_Screen') {
      if (play && ++play.shows > 1) level(play.level).revives++;
    } else if (line.name === 'Mode_Screen') {
      play = null;
    } else if (line.name === 'Rewarded_Outcome') {
      outcomes[line.params.outcome]++;
    } else if (line.name === 'Daily_Reward_Claimed') {
      days[line.params.day] = (days[line.params.day] ?? 0) + 1;
    }
  }
  return { levels, outcomes, days };
}

// What the page should show, counted here from the log's lines.
function expectedFrom(text) {
  const byFormat = {}, byUnit = {};
  let sessions = 0, lastT = null, problems = [];
  text.split('\n').forEach((raw, i) => {
    if (raw === '') return;
    let line;
    try { line = JSON.parse(raw); } catch { problems.push(`analytics.jsonl:${i + 1}: not JSON`); return; }
    if (lastT === null || line.t < lastT) sessions++;
    lastT = line.t;
    if (line.kind === 'event' && line.name === 'ad_impression') {
      for (const [table, key] of [[byFormat, line.params.ad_format], [byUnit, line.params.ad_unit_name]]) {
        table[key] ??= { impressions: 0, revenue: 0 };
        table[key].impressions++;
        table[key].revenue += line.params.value;
      }
    }
  });
  return { byFormat, byUnit, sessions, problems };
}

async function tableRows(page, id) {
  return page.$$eval(`#${id} tbody tr`, (rows) => rows.map((r) => ({
    name: r.querySelector('td.name').textContent,
    impressions: Number(r.querySelector('[data-k=impressions]').textContent),
    revenue: Number(r.querySelector('[data-k=revenue]').textContent),
  })));
}

test('the report of a played session shows the log\'s figures', { timeout: 120000, skip: !game && 'no desktop build' }, async () => {
  const dataDir = path.join(dir, 'data');
  playSession(dataDir, 5);
  playSession(dataDir, 6);
  const logFile = path.join(dataDir, 'analytics.jsonl');
  // A broken line and a text that must show as text, not as markup.
  fs.appendFileSync(logFile, '{"t": 1, "kind": \n' +
    JSON.stringify({ t: 2, kind: 'event', name: 'ad_impression',
      params: { ad_format: '<script>document.title="owned"</script>', ad_unit_name: '<img src=x onerror=alert(1)>', value: 0.5 } }) + '\n');
  const want = expectedFrom(fs.readFileSync(logFile, 'utf8'));
  assert.ok(Object.keys(want.byFormat).length >= 3, 'the session showed ads: ' + JSON.stringify(want.byFormat));

  const out = path.join(dir, 'report.html');
  execFileSync(game, ['--report', dataDir, out], { stdio: ['ignore', 'ignore', 'pipe'] });

  const context = await browser.newContext();
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  try {
    await page.goto(pathToFileURL(out).href);
    // Nothing fetched but the page itself, nothing run.
    assert.deepEqual(requests, [pathToFileURL(out).href]);
    assert.equal(await page.locator('script').count(), 0);
    assert.equal(await page.locator('img').count(), 0);
    assert.deepEqual(dialogs, []);
    assert.match(await page.title(), /^Analytics report/);

    assert.equal(Number(await page.textContent('#total-sessions')), want.sessions);
    assert.equal(Number(await page.textContent('#sessions-count')), want.sessions);
    for (const [id, table] of [['ads-by-format', want.byFormat], ['ads-by-placement', want.byUnit]]) {
      const rows = await tableRows(page, id);
      assert.deepEqual(rows.map((r) => r.name).sort(), Object.keys(table).sort(), id);
      for (const r of rows) {
        assert.equal(r.impressions, table[r.name].impressions, `${id} ${r.name}`);
        assert.ok(Math.abs(r.revenue - table[r.name].revenue) < 1e-4, `${id} ${r.name}: ${r.revenue}`);
      }
    }
    const total = Object.values(want.byFormat).reduce((n, c) => n + c.impressions, 0);
    assert.equal(Number(await page.textContent('#total-impressions')), total);
    // The broken line, named by file and number.
    const problems = await page.$$eval('#problems li', (li) => li.map((l) => l.textContent));
    assert.deepEqual(problems, want.problems);
    assert.equal(Number(await page.textContent('#total-problems')), want.problems.length);
  } finally {
    await context.close();
  }
});

test('a scripted session\'s win, fail, revive, rewarded ads and daily claim show on the page', { timeout: 120000, skip: !game && 'no desktop build' }, async () => {
  const dataDir = path.join(dir, 'scripted');
  execFileSync(game, ['--headless', '--script', scriptedSession, '--data-dir', dataDir, '--scenes', path.join(root, 'scenes')],
    { stdio: 'ignore' });
  const want = gameFiguresFrom(fs.readFileSync(path.join(dataDir, 'analytics.jsonl'), 'utf8'));
  // What the script played, as the game's events tell it.
  assert.deepEqual(want.levels, {
    1: { starts: 1, wins: 1, fails: 0, revives: 0 },
    2: { starts: 1, wins: 0, fails: 1, revives: 1 },
  });
  assert.deepEqual(want.outcomes, { rewarded: 2, skipped: 1, failed: 0 });
  assert.deepEqual(want.days, { 1: 1 });

  const out = path.join(dir, 'scripted.html');
  execFileSync(game, ['--report', dataDir, out], { stdio: ['ignore', 'ignore', 'pipe'] });
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(pathToFileURL(out).href);
    const funnel = await page.$$eval('#funnel tbody tr', (rows) => Object.fromEntries(rows.map((r) => [
      r.dataset.level,
      Object.fromEntries(['starts', 'wins', 'fails', 'revives']
        .map((k) => [k, Number(r.querySelector(`[data-k=${k}]`).textContent)])),
    ])));
    assert.deepEqual(funnel, want.levels);
    for (const [k, n] of Object.entries(want.outcomes))
      assert.equal(Number(await page.textContent(`#rewarded-${k}`)), n, k);
    const days = await page.$$eval('#daily-days tbody tr', (rows) => Object.fromEntries(rows.map((r) => [
      r.dataset.day, Number(r.querySelector('[data-k=claims]').textContent)])));
    assert.deepEqual(days, want.days);
    // The page says how it places the events that name no level.
    assert.match(await page.textContent('#levels'), /latest LevelNStart/);
  } finally {
    await context.close();
  }
});
