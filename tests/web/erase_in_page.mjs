// A player shaves a leg in the browser's own loop (LegSpa: tap the socks off, drag the razor
// across the shins): the hair goes where the razor went and nowhere else, and each frame of the
// rub sends WebGL only the mask cells that changed, never the whole mask again. Then the GL
// context is lost and given back, as a phone does to a page in the background: the same picture
// comes back, shaved shins and all.
//   node tests/web/erase_in_page.mjs
// Needs build/web (scripts/web --build); playwright-core comes from build/web-deps.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startServer } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);

const server = await startServer();
const browser = await launchBrowser();
const failures = [];
const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failures.push(what); };
try {
  const page = await browser.newPage({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  page.on('pageerror', (e) => failures.push('page error: ' + e.message));
  await page.goto(`${server.url}index.html?scene=LegSpa`);
  await page.waitForFunction(() => window.Module && window.Module.spotlessDrawStats, null, { timeout: 120000 });
  await page.waitForTimeout(1000);
  // World point -> page pixel (the view shows x -4.5..4.5, y -8..8).
  const at = (x, y) => [(x / 4.5 + 1) / 2 * 540, (1 - y / 8) / 2 * 960];
  // Mean colour change per pixel between two readings of a world rectangle of the canvas.
  const grab = () => page.evaluate(() => {
    const t = window.Module.spotlessPicture();
    return Array.from(t.getContext('2d').getImageData(0, 0, t.width, t.height).data);
  });
  const change = (a, b, x0, y0, x1, y1) => {
    const [px0, py0] = at(x0, y1), [px1, py1] = at(x1, y0);
    let sum = 0, n = 0;
    for (let y = Math.round(py0); y < Math.round(py1); y++)
      for (let x = Math.round(px0); x < Math.round(px1); x++, n++) {
        const i = (y * 540 + x) * 4;
        sum += (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2])) / 3;
      }
    return sum / n;
  };

  await page.mouse.click(...at(0, 1));  // the socks come off; the razor comes in
  await page.waitForTimeout(1500);
  const before = await grab();
  const s0 = await page.evaluate(() => ({ ...window.Module.spotlessDrawStats }));
  await page.mouse.move(...at(0, -6.3));
  await page.mouse.down();
  for (let row = 0, y = 3.6; y > 1.6; y -= 0.4, row++)
    for (let i = 0; i <= 12; i++) {
      await page.mouse.move(...at(-2.7 + 5.4 * (row % 2 ? 1 - i / 12 : i / 12), y));
      await page.waitForTimeout(16);
    }
  await page.mouse.move(...at(0, -6.3));  // the razor out of the way of the reading
  await page.waitForTimeout(300);
  const s1 = await page.evaluate(() => ({ ...window.Module.spotlessDrawStats }));
  const after = await grab();
  await page.mouse.up();
  if (args.includes('--keep')) {
    for (const [name, px] of [['before', before], ['after', after]]) {
      const url = await page.evaluate((d) => {
        const t = document.createElement('canvas');
        t.width = 540; t.height = 960;
        const ctx = t.getContext('2d');
        ctx.putImageData(new ImageData(new Uint8ClampedArray(d), 540, 960), 0, 0);
        return t.toDataURL('image/png');
      }, px);
      fs.writeFileSync(`/tmp/erase_${name}.png`, Buffer.from(url.split(',')[1], 'base64'));
    }
  }

  const rubbed = change(before, after, -2.2, 2.0, 2.2, 3.4);
  const untouched = change(before, after, 0.8, -2.0, 2.0, -0.8);  // the right shin, lower down
  check(rubbed > 6, `the shins changed where the razor went (mean ${rubbed.toFixed(2)} of 255)`);
  check(untouched < 1, `the right shin lower down did not (mean ${untouched.toFixed(2)} of 255)`);
  const partial = s1.maskUploads - s0.maskUploads;
  const partialTexels = s1.maskTexels - s0.maskTexels;
  const whole = s0.wholeMaskTexels / Math.max(1, s0.wholeMaskUploads);
  check(s1.wholeMaskUploads === s0.wholeMaskUploads, `no whole mask sent again during the rub (${s1.wholeMaskUploads - s0.wholeMaskUploads})`);
  check(partial >= 10, `the rub sent the mask's changes as it went (${partial} uploads)`);
  check(partial > 0 && partialTexels / partial < whole / 4,
        `each upload a small part of the mask (${(partialTexels / Math.max(1, partial)).toFixed(0)} of ${whole.toFixed(0)} cells)`);

  await page.waitForTimeout(1500);  // the razor settles
  const settled = await grab();
  await page.evaluate(() => {
    window.lose = document.getElementById('canvas').spotlessGl.getExtension('WEBGL_lose_context');
    window.lose.loseContext();
  });
  await page.waitForTimeout(300);
  const drawn = await page.evaluate(() => window.Module.spotlessDrawStats.frames);
  await page.evaluate(() => window.lose.restoreContext());
  await page.waitForFunction((n) => window.Module.spotlessDrawStats.frames > n, drawn, { timeout: 10000 });
  await page.waitForTimeout(300);
  const restored = await grab();
  const back = change(settled, restored, -4.4, -7.9, 4.4, 6.5);  // all but the ticking clock
  check(back < 0.5, `the picture after the context came back is the one before (mean ${back.toFixed(2)} of 255)`);
} finally {
  await browser.close();
  await server.close();
}
console.log(failures.length ? `${failures.length} check(s) failed` : 'all checks passed');
process.exit(failures.length ? 1 : 0);
