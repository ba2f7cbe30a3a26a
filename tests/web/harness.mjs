// What the browser tests share: a static server for build/web/site/, headless Chromium through
// playwright-core (build/web-deps/), a page run that waits for the game's published result, and
// the desktop program run on the same script for comparison.
import { execFile } from 'node:child_process';
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.SPOTLESS_WEB_DIR || path.join(root, 'build/web/site');
export const desktopProgram = process.env.SPOTLESS_APP || path.join(root, 'build/default/app/spotless');
export const assetsDir = process.env.SPOTLESS_ASSETS || path.join(root, 'build/default/assets');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.ttf': 'font/ttf', '.json': 'application/json',
  '.png': 'image/png',
};

// Serves `dir` on a free port of 127.0.0.1; only files inside it.
export function startServer(dir = webDir) {
  const base = path.resolve(dir);
  const server = createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.resolve(base, '.' + (name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(base + path.sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((r) => server.close(r)),
    }));
  });
}

export function chromiumPath() {
  return process.env.SPOTLESS_CHROMIUM || '/usr/bin/chromium';
}

// Headless Chromium composites the page in software unless told to use its GPU (SwiftShader
// here): then every WebGL frame is read back into memory ("GPU stall due to ReadPixels"), which
// no phone does. --use-angle=swiftshader composites on the GPU as a phone's browser does.
export const browserArgs = ['--no-sandbox', '--use-angle=swiftshader'];

export async function launchBrowser(extraArgs = []) {
  const require = createRequire(path.join(root, 'build/web-deps/'));
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath: chromiumPath(), args: [...browserArgs, ...extraArgs] });
}

// Opens the game page with `query` in a fresh page (or `page`), with `scripts` (name -> object)
// written into /scripts, and waits for window.spotlessResult. Console errors are collected.
export async function runPage(context, serverUrl, query, { scripts = {}, timeout = 120000, page = null } = {}) {
  const p = page || await context.newPage({ viewport: { width: 540, height: 960 } });
  const errors = [];
  p.on('pageerror', (e) => errors.push(e.message));
  p.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const texts = Object.fromEntries(Object.entries(scripts).map(([k, v]) => [k, JSON.stringify(v)]));
  await p.addInitScript((s) => { window.spotlessScripts = s; }, texts);
  await p.goto(serverUrl + 'index.html?' + query);
  await p.waitForFunction(() => window.spotlessResult !== undefined, null, { timeout });
  const result = await p.evaluate(() => window.spotlessResult);
  return { page: p, result, errors };
}

// The canvas as PNG bytes.
export async function canvasPng(page) {
  const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
}

// Runs the desktop program; resolves {code, stdout, stderr}.
export function desktop(args) {
  return new Promise((resolve) => {
    execFile(desktopProgram, args, { maxBuffer: 64 << 20 }, (err, stdout, stderr) =>
      resolve({ code: err ? (err.code ?? 1) : 0, stdout, stderr }));
  });
}

// The "trace: kind=n ..." line of a desktop run, as an object.
export function traceKinds(stdout) {
  const line = stdout.split('\n').find((l) => l.startsWith('trace:'));
  if (!line) return null;
  return Object.fromEntries(line.slice(6).trim().split(/\s+/).filter(Boolean).map((kv) => {
    const [k, v] = kv.split('=');
    return [k, Number(v)];
  }));
}

// A level played from the map: the map's button for it (the first level's, or a locked one's,
// which unlocks and opens it), then the level's own walkthrough to its complete panel.
export function fromTheMap(levelIndex, scene, walkthrough) {
  // The map shows three rows of three buttons; a player scrolls a later row up into view (one
  // drag moves the map a row) before tapping it, clear of the bottom edge and a banner there.
  const row = Math.floor(levelIndex / 3);
  const scroll = [];
  for (let i = 2; i < row; ++i)
    scroll.push({ do: 'drag', from: [0, -3], to: [0, 1], seconds: 0.5 }, { do: 'wait', frames: 10 });
  return {
    scene: 'Selection',
    description: `From the map into ${scene} and through it to its complete panel.`,
    steps: [
      { do: 'waitUntil', scene: 'Selection', timeout: 5 },
      { do: 'wait', frames: 2 },
      ...scroll,
      { do: 'tap', at: levelIndex === 0 ? '@level0' : `@level${levelIndex}Locked` },
      { do: 'waitUntil', scene, timeout: 3 },
      ...walkthrough.steps,
      { do: 'expect', active: '@ui/lvlComp' },
    ],
  };
}
