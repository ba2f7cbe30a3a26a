// How the browser version reaches a player: the server scripts/web runs (compressed files with
// their headers, only the site's files, a taken port said as such), the bytes over the wire
// before the first frame and for the whole game against their budgets, a level's pack fetched
// when asked for (again after a failed try), and a second visit played offline with the progress
// of the first.
//   node --test tests/web/           (scripts/test runs it after building the browser version)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { assetsDir, fromTheMap, launchBrowser, root, runPage, webDir } from './harness.mjs';

// The budgets, over the wire (brotli): splash, menu, map and the engine; and everything.
const FIRST_FRAME_BUDGET = 2.5e6;
const WHOLE_GAME_BUDGET = 5e6;

const serveScript = path.join(root, 'tools/serve_web.py');
const walkthrough = (scene) => JSON.parse(readFileSync(path.join(assetsDir, 'walkthroughs', scene + '.json'), 'utf8'));
const packList = JSON.parse(readFileSync(path.join(webDir, 'packs.json'), 'utf8')).scenes;

function freePort() {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// tools/serve_web.py on a free port; resolves once it says it serves.
async function serve() {
  const port = await freePort();
  const child = spawn('python3', [serveScript, webDir, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => { if (String(d).includes('served on')) resolve(); });
    child.on('exit', (code) => reject(new Error('serve_web.py exited with ' + code)));
  });
  return { url: `http://127.0.0.1:${port}/`, port, close: () => { child.kill(); } };
}

function run(args) {
  return new Promise((resolve) => {
    const child = spawn('python3', args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => resolve({ code, err }));
  });
}

let server, browser;
before(async () => {
  server = await serve();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

describe('the server scripts/web runs', () => {
  const cases = [
    // path, Accept-Encoding, status, Content-Encoding, Content-Type
    ['spotless.wasm', 'gzip, deflate, br', 200, 'br', 'application/wasm'],
    ['spotless.wasm', 'gzip', 200, 'gzip', 'application/wasm'],
    ['spotless.wasm', '', 200, null, 'application/wasm'],
    ['index.html?scene=ToiletClean', 'br', 200, 'br', 'text/html; charset=utf-8'],
    ['', 'br', 200, 'br', 'text/html; charset=utf-8'],
    ['spotless.webmanifest', 'br', 200, 'br', 'application/manifest+json'],
    ['icon-192.png', 'br', 200, null, 'image/png'],
    ['CMakeCache.txt', 'br', 404],
    ['compile_commands.json', 'br', 404],
    ['../CMakeCache.txt', 'br', 404],
    ['%2e%2e/CMakeCache.txt', 'br', 404],
    ['spotless.wasm.br', 'br', 404],
  ];
  for (const [name, accept, status, encoding, type] of cases) {
    test(`/${name} with "${accept}" answers ${status}${encoding ? ' in ' + encoding : ''}`, async () => {
      const r = await fetch(server.url + name, { headers: { 'Accept-Encoding': accept } });
      assert.equal(r.status, status);
      if (status !== 200) return;
      assert.equal(r.headers.get('content-encoding'), encoding);
      assert.equal(r.headers.get('content-type'), type);
      assert.equal(r.headers.get('cache-control'), 'no-cache');
      assert.equal(r.headers.get('vary'), 'Accept-Encoding');
      // fetch decodes: the body is the file itself.
      const file = readFileSync(path.join(webDir, name.split('?')[0] || 'index.html'));
      assert.equal(Buffer.compare(Buffer.from(await r.arrayBuffer()), file), 0);
      // An unchanged file costs a 304.
      const again = await fetch(server.url + name, { headers: { 'Accept-Encoding': accept, 'If-None-Match': r.headers.get('etag') } });
      assert.equal(again.status, 304);
    });
  }

  test('a taken port is said with the way to choose another, before anything is built', async () => {
    const taken = await run([serveScript, '--check-port', String(server.port)]);
    assert.equal(taken.code, 1);
    assert.match(taken.err, new RegExp(`port ${server.port} is taken.*scripts/web --port N`));
    const served = await run([serveScript, webDir, String(server.port)]);
    assert.equal(served.code, 1);
    assert.match(served.err, /is taken/);
    assert.doesNotMatch(served.err, /Traceback/);
    const free = await run([serveScript, '--check-port', String(await freePort())]);
    assert.equal(free.code, 0);
  });
});

// Bytes over the wire (as sent: brotli) of every response the page gets, until `until` holds.
async function wireBytes(page, until) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  const byRequest = new Map();
  const urls = new Map();
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
  cdp.on('Network.loadingFinished', (e) => byRequest.set(e.requestId, e.encodedDataLength));
  await until();
  const total = () => [...byRequest.values()].reduce((a, b) => a + b, 0);
  return { total, urls: () => [...byRequest.keys()].map((id) => urls.get(id)) };
}

describe('the bytes a player downloads', () => {
  test('the first frame comes after the shell alone, within its budget, and the whole game within its own', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, serviceWorkers: 'block' });
    try {
      const page = await context.newPage();
      // The packs wait until the first frame is there: it must not need any.
      let release;
      const held = new Promise((r) => { release = r; });
      await page.route('**/packs/*', async (route) => { await held; await route.continue(); });
      const net = await wireBytes(page, async () => {
        await page.goto(server.url + 'index.html');
        await page.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 60000 });
      });
      const first = net.total();
      assert.ok(first <= FIRST_FRAME_BUDGET, `${first} bytes before the first frame (budget ${FIRST_FRAME_BUDGET})`);
      assert.ok(!net.urls().some((u) => u && u.includes('/packs/')), net.urls().join(' '));
      release();
      // Every pack, as a player who plays every level fetches them.
      const scenes = Object.keys(packList);
      await page.waitForFunction((names) => names.every((n) => window.Module.spotlessPackReady(n)), scenes,
                                 { timeout: 60000, polling: 200 });
      const whole = net.total();
      assert.ok(whole <= WHOLE_GAME_BUDGET, `${whole} bytes for the whole game (budget ${WHOLE_GAME_BUDGET})`);
      assert.ok(whole > first);
    } finally {
      await context.close();
    }
  });
});

describe('a level pack', () => {
  test('a level not there yet shows the progress bar, its files arrive, and a failed fetch is tried again', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, serviceWorkers: 'block' });
    try {
      const page = await context.newPage();
      let failures = 0;
      await page.route('**/packs/PoolClean.pack*', (route) => {
        if (failures++ === 0) return route.abort('connectionreset');
        return route.continue();
      });
      await page.goto(server.url + 'index.html');
      await page.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 60000 });
      const first = await page.evaluate(() => window.Module.spotlessPackReady('PoolClean'));
      assert.equal(first, false);
      assert.equal(await page.evaluate(() => !document.getElementById('progress').hidden), true);
      await page.waitForFunction(() => /Download failed.*trying again/.test(document.getElementById('status')?.textContent || ''),
                                 null, { timeout: 10000 });
      await page.waitForFunction(() => window.Module.spotlessPackReady('PoolClean'), null, { timeout: 20000, polling: 100 });
      assert.equal(failures, 2);
      const [file] = packList.PoolClean.files[0];
      const size = await page.evaluate((f) => window.Module.FS.stat(f).size, file);
      assert.equal(size, packList.PoolClean.files[0][2]);
      assert.equal(await page.evaluate(() => document.getElementById('progress').hidden), true);
      // A shell scene has no pack: ready at once.
      assert.equal(await page.evaluate(() => window.Module.spotlessPackReady('Selection')), true);
    } finally {
      await context.close();
    }
  });
});

describe('offline', () => {
  test('a player who visited once plays offline, with the progress of that visit', async () => {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    try {
      const check = { scene: 'Selection', steps: [
        { do: 'waitUntil', scene: 'Selection', timeout: 5 },
        { do: 'expect', store: 'ToiletCleanstar', equals: 2 },
        { do: 'expect', store: 'LvlNo', equals: 2 },
      ] };
      const scripts = { 'toilet.json': fromTheMap(0, 'ToiletClean', walkthrough('ToiletClean')), 'check.json': check };
      const played = await runPage(context, server.url, 'script=/scripts/toilet.json&store=keep', { scripts });
      assert.equal(played.result.ok, true, played.result.error);
      await played.page.waitForFunction(() => (window.Module.spotlessPersisted || 0) >= 1, null, { timeout: 10000 });
      // The script's run fetched every pack before the worker ran: all handed over and kept.
      const packs = Object.keys(packList).length;
      await played.page.waitForFunction((n) => (window.Module.spotlessKeptOffline || 0) >= n, packs, { timeout: 30000 });
      await context.setOffline(true);
      const again = await runPage(context, server.url, 'script=/scripts/check.json&store=keep', { scripts, page: played.page });
      assert.equal(again.result.ok, true, again.result.error);
      // Without the kept files the page would not have loaded at all.
      assert.equal(await again.page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    } finally {
      await context.close();
    }
  });
});
