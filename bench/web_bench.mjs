// Figures of the browser version (build/web/, scripts/web --build) in headless Chromium:
//   node bench/web_bench.mjs [runs] [--cpu N] [--phone]
// --cpu N: the page's CPU slowed N times (DevTools' throttling), as a phone's is;
// --phone: a phone's screen (390x844 CSS pixels at 3x, touch) in place of a 540x960 window.
// - first frame: page load (navigation start) -> the game's first frame drawn, ToiletClean
//   opened directly, median of `runs` fresh loads (nothing cached);
// - frame rate: PoolClean played with a finger rubbing back and forth for 5 s: the intervals
//   between frames (median, 95th percentile, share over 20 ms) and the frames per second;
// - download: every file the page loads, and gzip -9 of each (what a server compressing its
//   answers sends).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import { launchBrowser, startServer, webDir } from '../tests/web/harness.mjs';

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
} finally {
  await browser.close();
  await server.close();
}

let raw = 0, packed = 0;
for (const f of readdirSync(webDir).filter((n) => /\.(html|js|wasm|data|ttf)$/.test(n)).sort()) {
  const bytes = readFileSync(path.join(webDir, f));
  const gz = gzipSync(bytes, { level: 9 }).length;
  raw += statSync(path.join(webDir, f)).size;
  packed += gz;
  console.log(`  ${f.padEnd(18)} ${(bytes.length / 1e6).toFixed(2).padStart(6)} MB, gzip ${(gz / 1e6).toFixed(2).padStart(6)} MB`);
}
console.log(`download: ${(raw / 1e6).toFixed(2)} MB, ${(packed / 1e6).toFixed(2)} MB compressed`);
