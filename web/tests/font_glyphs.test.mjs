// tools/web_font_glyphs.py, which lists the characters the page's cut font
// keeps: what scene files and the code's string literals hold is kept, what
// only comments hold is not, and a cut font missing a used character fails
// the check the web build runs.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { root } from './lib.mjs';

const run = promisify(execFile);
const tool = path.join(root, 'tools', 'web_font_glyphs.py');
const fullFont = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf';
let dir;

before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'peekaboo-glyphs-'));
  fs.mkdirSync(path.join(dir, 'code'));
  fs.mkdirSync(path.join(dir, 'scenes'));
  fs.writeFileSync(
    path.join(dir, 'code', 'unit.cpp'),
    [
      '// A comment with a snowman ☃ is not drawn.',
      '/* nor a block comment with a comet ☄ */',
      'const char* a = "Ω plain";',
      'const char* b = "\\u2665 escaped \\xe2\\x99\\xa3 bytes";',
      'const char* c = R"x(raw ♪ text)x";',
      "int d = 1'000'000; char e = 'q';",
      'const char* f = "after the separators ♫";',
      'const char* g = "quote \\" inside ☀ // not a comment";',
    ].join('\n'),
  );
  fs.writeFileSync(path.join(dir, 'scenes', 'menu.scene'), '{ "text": "Café ★ — level ↓" }');
  // Not a text the game draws.
  fs.writeFileSync(path.join(dir, 'scenes', 'picture.png'), '☂');
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

async function listed(...roots) {
  const out = path.join(dir, 'glyphs.txt');
  await run(tool, ['--out', out, ...roots]);
  return new Set(fs.readFileSync(out, 'ascii').trim().split('\n').map((l) => String.fromCodePoint(parseInt(l.slice(2), 16))));
}

test('the texts of scenes and string literals are kept, comments and other files are not', async () => {
  const chars = await listed(path.join(dir, 'code'), path.join(dir, 'scenes'));
  const cases = [
    ['Ω', true, 'a plain literal'],
    ['♥', true, 'a \\u escape'],
    ['♣', true, 'UTF-8 written as \\x bytes'],
    ['♪', true, 'a raw string'],
    ['♫', true, 'a literal after digit separators'],
    ['☀', true, 'a literal with an escaped quote'],
    ['★', true, 'a scene text'],
    ['☃', false, 'a line comment'],
    ['☄', false, 'a block comment'],
    ['☂', false, 'a file that is no text'],
    // Always kept, whatever the texts hold.
    ['é', true, 'Latin-1'],
    ['~', true, 'printable ASCII'],
    ['–', true, 'the en dash'],
    ['…', true, 'the ellipsis'],
    ['“', true, 'typographic quotes'],
    ['←', true, 'arrows'],
  ];
  for (const [ch, kept, why] of cases) assert.equal(chars.has(ch), kept, `${ch} (${why})`);
  assert.ok(![...chars].some((c) => c.codePointAt(0) < 0x20), 'no control characters');
});

test('the check fails on a cut font that lacks a used character the full font has', async () => {
  const out = path.join(dir, 'glyphs.txt');
  await run(tool, ['--out', out, path.join(dir, 'scenes')]);
  const small = path.join(dir, 'small.ttf');
  // Cut without the star the scene uses.
  await run('pyftsubset', [fullFont, '--unicodes=U+0020-007E', `--output-file=${small}`]);
  await assert.rejects(run(tool, ['--check-font', fullFont, small, path.join(dir, 'scenes')]), (e) => {
    assert.equal(e.code, 1);
    assert.match(e.stderr, /U\+2605/);
    return true;
  });
  const whole = path.join(dir, 'whole.ttf');
  await run('pyftsubset', [fullFont, `--unicodes-file=${out}`, `--output-file=${whole}`]);
  await run(tool, ['--check-font', fullFont, whole, path.join(dir, 'scenes')]);
});
