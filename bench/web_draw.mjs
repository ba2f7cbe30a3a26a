// What drawing a level's frame costs in the browser: the page plays a scene in its own loop
// (requestAnimationFrame) for a number of frames and reports the time from building a frame's
// batches to their submission to WebGL (Module.spotlessDrawStats), with the loop's frame rate.
//   node bench/web_draw.mjs [--scene PoolClean] [--frames 300] [--port 8792] [--drag]
// With --drag the finger goes round the middle of the view all the while (a tool follows it,
// an erase layer under it is rubbed), so nearly every frame changes.
// Needs build/web (scripts/web --build); Chromium draws with SwiftShader here, so the GPU's share
// of the work is done on the CPU after the figures are taken.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'build/web-deps/'));
const { chromium } = require('playwright-core');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const scene = option('--scene', 'PoolClean');
const frames = Number(option('--frames', '300'));
const port = Number(option('--port', '8792'));
const dir = path.join(root, 'build/web');

const server = http.createServer((req, res) => {
  const p = new URL(req.url, 'http://localhost').pathname;
  const file = path.join(dir, p === '/' ? 'index.html' : decodeURIComponent(p));
  if (!file.startsWith(dir) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
  const type = { '.wasm': 'application/wasm', '.js': 'text/javascript', '.html': 'text/html' }[path.extname(file)];
  res.writeHead(200, type ? { 'Content-Type': type } : {});
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(port, '127.0.0.1', r));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
try {
  const page = await browser.newPage({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  await page.goto(`http://127.0.0.1:${port}/index.html?scene=${scene}&frames=${frames}`);
  await page.waitForFunction(() => window.Module && window.Module.spotlessDrawStats, null, { timeout: 120000 });
  const t0 = await page.evaluate(() => performance.now());
  if (args.includes('--drag')) {
    const r = await page.evaluate(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
    const at = (u, v) => [r[0] + u * r[2], r[1] + v * r[3]];
    await page.mouse.move(...at(0.5, 0.8));
    await page.mouse.down();
    for (let i = 0; !(await page.evaluate(() => window.spotlessResult !== undefined)); i++) {
      const a = i / 20;
      await page.mouse.move(...at(0.5 + 0.3 * Math.cos(a), 0.45 + 0.2 * Math.sin(a)));
    }
    await page.mouse.up();
  }
  await page.waitForFunction(() => window.spotlessResult !== undefined, null, { timeout: 300000 });
  const t1 = await page.evaluate(() => performance.now());
  const st = await page.evaluate(() => window.Module.spotlessDrawStats);
  console.log(`${scene}: ${frames} loop frames in ${((t1 - t0) / 1000).toFixed(2)} s ` +
              `(${(frames / ((t1 - t0) / 1000)).toFixed(1)} frames/s); ${st.frames} drawn, ` +
              `draw ${(st.totalMs / Math.max(1, st.frames)).toFixed(3)} ms mean, ${st.maxMs.toFixed(3)} ms max, ` +
              `${st.firstMs.toFixed(3)} ms the first (its uploads), ` +
              `${((st.totalMs - st.firstMs) / Math.max(1, st.frames - 1)).toFixed(3)} ms mean after it; ` +
              `last frame ${st.batches} draw calls, ${st.vertices / 3} triangles`);
} finally {
  await browser.close();
  server.close();
}
