// web/serve.py on a folder of its own: the compressed copies by the browser's
// Accept-Encoding, the types and caching headers, and nothing served from
// outside the folder, however the path is spelt.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startServer } from './lib.mjs';

let server;
let dir;
let outside;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'peekaboo-serve-'));
  outside = fs.mkdtempSync(path.join(os.tmpdir(), 'peekaboo-outside-'));
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'not for the page');
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>t</title>');
  fs.writeFileSync(path.join(dir, 'game.wasm'), 'plain wasm');
  fs.writeFileSync(path.join(dir, 'game.wasm.br'), 'br wasm');
  fs.writeFileSync(path.join(dir, 'game.wasm.gz'), 'gz wasm');
  fs.writeFileSync(path.join(dir, 'game.data'), 'plain data');
  fs.writeFileSync(path.join(dir, 'game.data.gz'), 'gz data');
  // A copy older than its file is left alone.
  fs.writeFileSync(path.join(dir, 'stale.js'), 'new js');
  fs.writeFileSync(path.join(dir, 'stale.js.gz'), 'old gz');
  const past = new Date(Date.now() - 60000);
  fs.utimesSync(path.join(dir, 'stale.js.gz'), past, past);
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(dir, 'link.txt'));
  fs.symlinkSync(outside, path.join(dir, 'away'));
  fs.mkdirSync(path.join(dir, 'sub'));
  server = await startServer(dir);
});
after(async () => {
  await server?.stop();
  fs.rmSync(dir, { recursive: true, force: true });
  fs.rmSync(outside, { recursive: true, force: true });
});

// The raw path goes out as written: no client-side clean-up of dots.
function get(rawPath, headers = {}, method = 'GET') {
  const { port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, method, headers }, (res) => {
      let body = '';
      res.setEncoding('latin1');
      res.on('data', (c) => (body += c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('the compressed copy the browser accepts is sent with its encoding and the original type', async () => {
  const cases = [
    // path, Accept-Encoding, body, Content-Encoding, Content-Type
    ['/game.wasm', 'gzip, deflate, br', 'br wasm', 'br', 'application/wasm'],
    ['/game.wasm', 'gzip, deflate', 'gz wasm', 'gzip', 'application/wasm'],
    ['/game.wasm', 'br;q=0, gzip;q=0.5', 'gz wasm', 'gzip', 'application/wasm'],
    ['/game.wasm', '*', 'br wasm', 'br', 'application/wasm'],
    ['/game.wasm', 'identity', 'plain wasm', undefined, 'application/wasm'],
    ['/game.wasm', undefined, 'plain wasm', undefined, 'application/wasm'],
    ['/game.data', 'br, gzip', 'gz data', 'gzip', 'application/octet-stream'],
    ['/stale.js', 'gzip', 'new js', undefined, 'text/javascript; charset=utf-8'],
    ['/', 'gzip', '<!doctype html><title>t</title>', undefined, 'text/html; charset=utf-8'],
    ['/index.html?record=1', 'gzip', '<!doctype html><title>t</title>', undefined, 'text/html; charset=utf-8'],
  ];
  for (const [p, accept, body, encoding, type] of cases) {
    const r = await get(p, accept === undefined ? {} : { 'Accept-Encoding': accept });
    const what = `${p} with Accept-Encoding ${accept}`;
    assert.equal(r.status, 200, what);
    assert.equal(r.body, body, what);
    assert.equal(r.headers['content-encoding'], encoding, what);
    assert.equal(r.headers['content-type'], type, what);
    assert.equal(r.headers['content-length'], String(Buffer.byteLength(body)), what);
    assert.equal(r.headers.vary, 'Accept-Encoding', what);
    assert.equal(r.headers['cache-control'], 'no-cache', what);
  }
});

test('an unchanged file is answered 304 by its ETag, per encoding', async () => {
  const first = await get('/game.wasm', { 'Accept-Encoding': 'br' });
  const again = await get('/game.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body, '');
  // The gzip copy is another representation: the brotli ETag does not match it.
  const other = await get('/game.wasm', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag });
  assert.equal(other.status, 200);
  assert.equal(other.body, 'gz wasm');
  const head = await get('/game.wasm', { 'Accept-Encoding': 'gzip' }, 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.body, '');
  assert.equal(head.headers['content-length'], String('gz wasm'.length));
});

test('nothing outside the folder is served, however the path is spelt', async () => {
  const secretName = path.basename(outside);
  for (const p of [
    '/../' + secretName + '/secret.txt',
    '/%2e%2e/' + secretName + '/secret.txt',
    '/%2E%2E%2F' + secretName + '%2Fsecret.txt',
    '/sub/../../' + secretName + '/secret.txt',
    '/..%5c' + secretName + '%5csecret.txt',
    '/link.txt',
    '/away/secret.txt',
    '/index.html%00.txt',
    '/%ff%fe',
    '/sub/',
    '/sub',
    '/missing.js',
  ]) {
    const r = await get(p);
    assert.equal(r.status, 404, p);
    assert.ok(!r.body.includes('not for the page'), p);
  }
  const post = await get('/index.html', {}, 'POST');
  assert.equal(post.status, 405);
});
