// What drawing a level's frame costs in the browser: the page plays a scene in its own loop
// (requestAnimationFrame) and reports, over a number of the loop's frames, the time from
// building a frame's batches to their submission to WebGL (Module.spotlessDrawStats), with the
// loop's frame rate. Unchanged frames are not drawn again, so the figures are for the frames
// that were.
//   node bench/web_draw.mjs [--scene PoolClean] [--frames 300] [--wait 2.5] [--drag]
// --wait: seconds of play before the measuring starts (the scene's first uploads come before).
// --drag: the finger goes round the lower middle of the view all the while (there the pool's
// net lies once it can be taken, so it follows the finger), so nearly every frame changes.
// Needs build/web (scripts/web --build). Chromium draws with SwiftShader here, so the GPU's
// share of the work is done on the CPU after the figures are taken.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startServer } from '../tests/web/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const scene = option('--scene', 'PoolClean');
const frames = Number(option('--frames', '300'));
const wait = Number(option('--wait', '2.5'));

const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  await page.goto(`${server.url}index.html?scene=${scene}`);
  await page.waitForFunction(() => window.Module && window.Module.spotlessDrawStats, null, { timeout: 120000 });
  const first = await page.evaluate(() => window.Module.spotlessDrawStats.firstMs);
  await page.waitForTimeout(wait * 1000);
  const r = await page.evaluate(() => { const b = document.getElementById('canvas').getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
  const at = (u, v) => [r[0] + u * r[2], r[1] + v * r[3]];
  const drag = args.includes('--drag');
  if (drag) {
    await page.mouse.move(...at(0.5, 0.8));
    await page.mouse.down();
  }
  // From here: the loop's frames counted by the page, the drawing figures started afresh.
  await page.evaluate(() => {
    window.Module.spotlessDrawStats = null;
    window.benchFrames = 0;
    window.benchStart = performance.now();
    const tick = () => { window.benchFrames++; window.benchEnd = performance.now(); requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  for (let i = 0; (await page.evaluate(() => window.benchFrames)) < frames; i++) {
    if (drag) await page.mouse.move(...at(0.5 + 0.3 * Math.cos(i / 10), 0.55 + 0.15 * Math.sin(i / 10)));
    else await page.waitForTimeout(50);
  }
  if (drag) await page.mouse.up();
  const out = await page.evaluate(() => ({ st: window.Module.spotlessDrawStats, n: window.benchFrames,
                                           s: (window.benchEnd - window.benchStart) / 1000 }));
  const st = out.st || { frames: 0, totalMs: 0, maxMs: 0, batches: 0, vertices: 0 };
  console.log(`${scene}${drag ? ' (dragging)' : ''}: ${out.n} loop frames in ${out.s.toFixed(2)} s ` +
              `(${(out.n / out.s).toFixed(1)} frames/s), ${st.frames} drawn: ` +
              `${(st.totalMs / Math.max(1, st.frames)).toFixed(3)} ms mean, ${st.maxMs.toFixed(3)} ms max per frame ` +
              `(the scene's first frame, with its uploads: ${first.toFixed(1)} ms); ` +
              `last frame ${st.batches} draw calls, ${st.vertices / 3} triangles`);
} finally {
  await browser.close();
  await server.close();
}
