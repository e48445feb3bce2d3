// What the browser tests share: a static server on 127.0.0.1 for the web
// build, headless Chromium on SwiftShader, and a page wrapper that keeps the
// game's console lines and finds widgets through the page's peekaboo object.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
// The folder with index.html and peekaboo.{js,wasm,data}.
export const webDir = path.resolve(process.env.PEEKABOO_WEB_DIR || path.join(root, 'build-wasm', 'web'));

export const chromiumArgs = [
  // WebGL2 without a GPU; --use-gl=swiftshader would give WebGL1 only.
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--autoplay-policy=no-user-gesture-required',
];

// The page's own server (web/serve.py: the compressed copies, the MIME types
// and caching a real server sends) on a port the system picks; resolves with
// its URL.
export async function startServer(dir = webDir) {
  const serve = path.join(root, 'web', 'serve.py');
  const server = spawn('python3', ['-u', serve, '--port', '0', '--quiet', '--directory', dir], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let seen = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the http server did not start: ' + seen)), 10000);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${m[1]}/`);
      }
    });
    server.on('exit', (code) => reject(new Error(`the http server exited (${code}): ${seen}`)));
  });
  server.stderr.resume();
  return {
    url,
    async stop() {
      if (server.exitCode !== null) return;
      server.kill();
      await once(server, 'exit');
    },
  };
}

// userGestureForAudio keeps the browser's own rule that audio waits for a
// click or tap, which the page has to meet.
export function launchBrowser({ userGestureForAudio = false } = {}) {
  const args = userGestureForAudio ? chromiumArgs.filter((a) => !a.startsWith('--autoplay-policy')) : chromiumArgs;
  return chromium.launch({ executablePath: process.env.PEEKABOO_CHROMIUM || '/usr/bin/chromium', args });
}

// The game in one browser context. offline makes the page's navigator report
// no network (the local server still serves), so the game runs without ads.
export class GamePage {
  static async open(browser, url, { context: contextOptions = {}, offline = false, storage = null } = {}) {
    const context = await browser.newContext(contextOptions);
    const page = await context.newPage();
    const game = new GamePage(context, page);
    if (offline) await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'onLine', { get: () => false }));
    if (storage) {
      // Written once, before the first load only, so a reload sees what the game saved.
      await page.addInitScript((items) => {
        if (sessionStorage.getItem('peekaboo-test-seeded')) return;
        sessionStorage.setItem('peekaboo-test-seeded', '1');
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      }, storage);
    }
    await page.goto(url + 'index.html');
    return game;
  }

  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.lines = [];
    this.errors = [];
    this.waiters = [];
    page.on('console', (m) => {
      const text = m.text();
      this.lines.push({ type: m.type(), text });
      if (m.type() === 'error') this.errors.push(text);
      this.waiters = this.waiters.filter((w) => !w.test(text));
    });
    page.on('pageerror', (e) => this.errors.push('page error: ' + e.message));
  }

  // The game's log lines without their "[   9.517] " stamps.
  gameLines() {
    return this.lines.map((l) => /^\[\s*[\d.]+\]\s(.*)$/.exec(l.text)).filter(Boolean).map((m) => m[1]);
  }

  // Resolves with the first game line (already printed or to come) matching re.
  waitForLine(re, timeoutMs = 30000) {
    const found = this.gameLines().find((l) => re.test(l));
    if (found !== undefined) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        reject(new Error(`no log line matching ${re} within ${timeoutMs} ms; last lines:\n` + this.tail()));
      }, timeoutMs);
      // A test that fails first must not keep node waiting for this.
      timer.unref();
      this.waiters.push({
        test: (text) => {
          const m = /^\[\s*[\d.]+\]\s(.*)$/.exec(text);
          if (!m || !re.test(m[1])) return false;
          clearTimeout(timer);
          resolve(m[1]);
          return true;
        },
      });
    });
  }

  tail(n = 15) {
    return this.lines.slice(-n).map((l) => `  [${l.type}] ${l.text}`).join('\n');
  }

  widget(objectPath) {
    return this.page.evaluate((p) => window.peekaboo && window.peekaboo.widgetRect(p), objectPath);
  }

  text(objectPath) {
    return this.page.evaluate((p) => window.peekaboo && window.peekaboo.widgetText(p), objectPath);
  }

  // Waits until the widget at objectPath is active on screen; its rectangle in CSS pixels.
  async waitForWidget(objectPath, timeoutMs = 30000) {
    const handle = await this.page.waitForFunction(
      (p) => {
        const r = window.peekaboo && window.peekaboo.widgetRect(p);
        return r && r.active && r.width > 0 && r.height > 0 ? r : null;
      },
      objectPath,
      { timeout: timeoutMs, polling: 100 },
    );
    return handle.jsonValue();
  }

  // Waits until the object at objectPath is (or is not) active in the scene.
  async waitForActive(objectPath, active = true, timeoutMs = 30000) {
    await this.page.waitForFunction(
      ([p, want]) => {
        const r = window.peekaboo && window.peekaboo.widgetRect(p);
        return r !== null && r.active === want;
      },
      [objectPath, active],
      { timeout: timeoutMs, polling: 100 },
    );
  }

  async click(objectPath) {
    const r = await this.waitForWidget(objectPath);
    await this.page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
  }

  async tap(objectPath) {
    const r = await this.waitForWidget(objectPath);
    await this.page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  }

  close() {
    return this.context.close();
  }
}

// Menu paths the tests walk through.
export const paths = {
  play: 'MainMenu/MainMenuPanel/PlayButton',
  dailyPanel: 'MainMenu/DailyReward/Panel',
  dailyClose: 'MainMenu/DailyReward/Panel/CloseButton',
  shop: 'MainMenu/GunSelectionPanel',
  shopSelect: 'MainMenu/GunSelectionPanel/SelectBtn',
  levels: 'MainMenu/LevelSelectionPanel',
  level1: 'MainMenu/LevelSelectionPanel/Grid/Level1',
  coins: 'MainMenu/MainMenuPanel/CoinBar/Coins',
  objectiveOk: 'GamePlay/Canvas/ObjectivePanel/Window/OkButton',
};

// The page server and a browser for one test file: started before its first
// test, stopped after its last. Returns { server, browser }, filled in by then.
export function usePageAndBrowser(browserOptions = {}) {
  const env = {};
  before(async () => {
    env.server = await startServer();
    env.browser = await launchBrowser(browserOptions);
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.stop();
  });
  return env;
}
