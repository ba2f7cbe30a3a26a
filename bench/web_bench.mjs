// Figures of the browser version (build/web/site/, scripts/web --build) in headless Chromium:
//   node bench/web_bench.mjs [runs] [--cpu N] [--phone]
// --cpu N: the page's CPU slowed N times (DevTools' throttling), as a phone's is;
// --phone: a phone's screen (390x844 CSS pixels at 3x, touch) in place of a 540x960 window.
// - first frame: page load (navigation start) -> the game's first frame drawn, ToiletClean
//   opened directly, median of `runs` fresh loads (nothing cached);
// - frame rate: PoolClean played with a finger rubbing back and forth for 5 s: the intervals
//   between frames (median, 95th percentile, share over 20 ms) and the frames per second;
// - a player's first visit on a slow link: the page served by tools/serve_web.py (brotli), the
//   network emulated at 9 Mbit/s down with 60 ms latency and the CPU slowed 4x: the bytes over
//   the wire and the time to the first frame of the game's own start (its splash), median of
//   `runs`;
// - download: every file the site holds, as a host sends it (brotli where the build made a copy).
import { spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';

import { launchBrowser, root, startServer, webDir } from '../tests/web/harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const runs = Number(args[0] && !args[0].startsWith('--') ? args[0] : 5);
const cpu = Number(option('--cpu', '1'));
const device = args.includes('--phone')
  ? { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true }
  : { viewport: { width: 540, height: 960 } };
// A fresh page with the CPU slowed as asked.
async function openPage(context) {
  const page = await context.newPage();
  if (cpu > 1) await (await context.newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: cpu });
  return page;
}
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };

const server = await startServer();
const browser = await launchBrowser();
try {
  const firsts = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext(device);
    const page = await openPage(context);
    await page.goto(server.url + 'index.html?scene=ToiletClean');
    await page.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 30000 });
    firsts.push(await page.evaluate(() => window.spotlessFirstFrameMs));
    await context.close();
  }
  console.log(`${cpu}x CPU, ${device.isMobile ? 'phone 390x844 at 3x' : '540x960'}`);
  console.log(`first frame after page load: median ${median(firsts).toFixed(0)} ms (${firsts.map((x) => x.toFixed(0)).join(', ')})`);

  const context = await browser.newContext(device);
  const page = await openPage(context);
  await page.goto(server.url + 'index.html?scene=PoolClean');
  await page.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 30000 });
  await page.waitForTimeout(1500);
  const box = await page.locator('#canvas').boundingBox();
  const from = await page.evaluate(() => (window.spotlessFrames || []).length);
  const started = Date.now();
  await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.5);
  await page.mouse.down();
  for (let k = 0; Date.now() - started < 5000; k++) {
    const t = (k % 40) / 40;
    await page.mouse.move(box.x + box.width * (0.25 + 0.5 * t), box.y + box.height * (0.45 + 0.1 * Math.sin(k / 5)), { steps: 1 });
    await page.waitForTimeout(8);
  }
  await page.mouse.up();
  const frames = await page.evaluate((n) => (window.spotlessFrames || []).slice(-Math.min(600, window.spotlessFrames.length - n)), from);
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  const fps = (gaps.length * 1000) / (frames[frames.length - 1] - frames[0]);
  console.log(`PoolClean rubbed for 5 s: ${fps.toFixed(1)} frames per second; interval median ${median(gaps).toFixed(1)} ms, ` +
              `95th percentile ${pct(gaps, 0.95).toFixed(1)} ms, ${(100 * gaps.filter((g) => g > 20).length / gaps.length).toFixed(1)} % over 20 ms`);
  await context.close();

  // The slow link, served compressed as scripts/web serves it.
  const port = await new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
  const served = spawn('python3', [path.join(root, 'tools/serve_web.py'), webDir, String(port)], { stdio: ['ignore', 'pipe', 'ignore'] });
  await new Promise((resolve) => served.stdout.on('data', (d) => { if (String(d).includes('served on')) resolve(); }));
  try {
    const slow = [];
    let wire = 0;
    for (let i = 0; i < runs; i++) {
      const c = await browser.newContext({ viewport: { width: 390, height: 844 }, serviceWorkers: 'block' });
      const p = await c.newPage();
      const cdp = await c.newCDPSession(p);
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      const bytes = new Map();
      cdp.on('Network.loadingFinished', (e) => bytes.set(e.requestId, e.encodedDataLength));
      await p.goto(`http://127.0.0.1:${port}/index.html`);
      await p.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 120000, polling: 50 });
      slow.push(await p.evaluate(() => window.spotlessFirstFrameMs));
      wire = [...bytes.values()].reduce((a, b) => a + b, 0);
      await c.close();
    }
    console.log(`first frame on 9 Mbit/s, 60 ms, 4x CPU (the game's own start): median ${median(slow).toFixed(0)} ms ` +
                `(${slow.map((x) => x.toFixed(0)).join(', ')}); ${(wire / 1e6).toFixed(2)} MB over the wire before it`);
  } finally {
    served.kill();
  }
} finally {
  await browser.close();
  await server.close();
}

// As a host sends each file: its brotli copy where the build made one.
const sent = (file) => (existsSync(file + '.br') ? statSync(file + '.br').size : statSync(file).size);
let raw = 0, wire = 0, shell = 0;
const rows = [];
for (const f of readdirSync(webDir).filter((n) => /\.(html|js|wasm|data|ttf|json|webmanifest|png)$/.test(n)).sort()) {
  const file = path.join(webDir, f);
  raw += statSync(file).size;
  wire += sent(file);
  if (f !== 'spotless_sw.js' && !f.startsWith('icon-')) shell += sent(file);
  rows.push(`  ${f.padEnd(22)} ${(statSync(file).size / 1e6).toFixed(2).padStart(6)} MB, sent ${(sent(file) / 1e6).toFixed(3).padStart(7)} MB`);
}
let packs = 0;
for (const f of readdirSync(path.join(webDir, 'packs')).filter((n) => n.endsWith('.pack'))) packs += sent(path.join(webDir, 'packs', f));
console.log(rows.join('\n'));
console.log(`download: the shell ${(shell / 1e6).toFixed(2)} MB sent; the levels' packs ${(packs / 1e6).toFixed(2)} MB; ` +
            `the whole game ${((wire + packs) / 1e6).toFixed(2)} MB sent (${((raw + packs) / 1e6).toFixed(2)} MB as files)`);
