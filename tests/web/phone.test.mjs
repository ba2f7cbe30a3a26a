// The page as a phone player meets it, in headless Chromium (build/web/, scripts/web --build):
// it sleeps out of sight, its sound waits for a touch, nothing on it zooms, selects or opens a
// menu, a phone held sideways is asked to turn, the drawing buffer is no larger than the art,
// and playing level after level does not pile up memory.
//   node --test tests/web/phone.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { assetsDir, fromTheMap, launchBrowser, runPage, startServer } from './harness.mjs';

const buildList = JSON.parse(readFileSync(path.join(assetsDir, 'build.json'), 'utf8')).scenes;
const levels = buildList.slice(buildList.indexOf('ToiletClean'), buildList.indexOf('Letter') + 1);
const walkthrough = (scene) => JSON.parse(readFileSync(path.join(assetsDir, 'walkthroughs', scene + '.json'), 'utf8'));

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

let server, browser;
before(async () => {
  server = await startServer();
  // Exact JS heap figures.
  browser = await launchBrowser(['--enable-precise-memory-info']);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The game itself (not a script) on `scene`, in a fresh context; resolves once its first frame is drawn.
async function openGame(options, scene = 'MainMenu') {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push(m.text()));
  page.on('pageerror', (e) => messages.push('page error: ' + e.message));
  await page.goto(`${server.url}index.html?scene=${scene}`);
  await page.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 60000 });
  return { context, page, messages };
}

// What the page tells the game when the browser hides it (another tab, the home screen, a
// locked phone) or shows it again. Headless Chromium never hides a page itself.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

const clock = (page) => page.evaluate(() => window.Module._spotless_clock());
const audioState = (page) => page.evaluate(() => window.Module.spotlessAudioContext?.state ?? 'none');
const lastFrameAt = (page) => page.evaluate(() => (window.spotlessFrames || []).at(-1));
const touch = (cdp, type, x, y) =>
  cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });

describe('a page that sleeps', () => {
  // Headless Chromium would play at once; the page holds the sound back all the same.
  test('sound waits for the end of the first touch, as phone browsers require', async () => {
    const { context, page } = await openGame(phone);
    try {
      const cdp = await context.newCDPSession(page);
      await page.waitForTimeout(300);
      assert.notEqual(await audioState(page), 'running', 'the sound started before any touch');
      // In the bar above the picture: nothing of the game is there.
      await touch(cdp, 'touchStart', 195, 8);
      await page.waitForTimeout(300);
      assert.notEqual(await audioState(page), 'running', 'the sound started on the touch\'s start');
      await touch(cdp, 'touchEnd', 195, 8);
      await page.waitForFunction(() => window.Module.spotlessAudioContext.state === 'running', null, { timeout: 5000 });
      // The menu's music, asked for before the touch, is decoded and plays from then on.
      await page.waitForFunction(() => (window.Module.spotlessAudioDecoded || 0) >= 1, null, { timeout: 5000 });
    } finally {
      await context.close();
    }
  });

  test('a hidden page stops the game\'s loop, its clock and its sound; all go on where they were on return', async () => {
    const { context, page } = await openGame(phone);
    try {
      await page.touchscreen.tap(195, 8);
      await page.waitForFunction(() => window.Module.spotlessAudioContext.state === 'running', null, { timeout: 5000 });
      await page.waitForTimeout(200);
      assert.ok((await clock(page)) > 0, 'the game\'s clock runs');

      await setHidden(page, true);
      const hiddenAt = await clock(page);
      const lastFrame = await lastFrameAt(page);
      await page.waitForFunction(() => window.Module.spotlessAudioContext.state === 'suspended', null, { timeout: 5000 });
      await page.waitForTimeout(800);
      assert.equal(await clock(page), hiddenAt, 'the clock ran on while hidden');
      assert.equal(await lastFrameAt(page), lastFrame, 'the loop ran on while hidden');
      assert.equal(await audioState(page), 'suspended');

      const shownAt = Date.now();
      await setHidden(page, false);
      await page.waitForFunction(() => window.Module.spotlessAudioContext.state === 'running', null, { timeout: 5000 });
      await page.waitForFunction((t) => window.Module._spotless_clock() > t + 0.1, hiddenAt, { timeout: 5000 });
      const back = await clock(page);
      const since = (Date.now() - shownAt) / 1000;
      // The clock goes on from where it stood: the time away is not made up in a leap.
      assert.ok(back - hiddenAt <= since + 0.05, `the clock leapt ${(back - hiddenAt).toFixed(3)} s in ${since.toFixed(3)} s`);
    } finally {
      await context.close();
    }
  });
});

describe('phone details', () => {
  test('nowhere on the page does a long press, a double tap or a selection do what it does on a web page', async () => {
    const { context, page } = await openGame(phone);
    try {
      // The bars above and below the picture, its middle, and the page behind them.
      const points = [[195, 6], [195, 838], [5, 422], [195, 422]];
      const found = await page.evaluate((pts) => {
        const style = (el) => {
          const s = getComputedStyle(el);
          return { touchAction: s.touchAction, userSelect: s.userSelect || s.webkitUserSelect,
                   callout: s.webkitTouchCallout ?? 'none' };
        };
        const prevented = (el, kind) => {
          const e = new MouseEvent(kind, { bubbles: true, cancelable: true });
          el.dispatchEvent(e);
          return e.defaultPrevented;
        };
        const check = (el, where) => ({ where, ...style(el), menu: prevented(el, 'contextmenu'),
                                        dblclick: prevented(el, 'dblclick') });
        const out = pts.map(([x, y]) => check(document.elementFromPoint(x, y), `${x},${y}`));
        out.push(check(document.body, 'body'), check(document.documentElement, 'html'));
        out.push(check(document.getElementById('turn'), 'the turn hint'));
        const select = new Event('selectstart', { bubbles: true, cancelable: true });
        document.body.dispatchEvent(select);
        getSelection().selectAllChildren(document.body);
        return { out, selectPrevented: select.defaultPrevented, selected: getSelection().toString() };
      }, points);
      for (const f of found.out)
        assert.deepEqual(f, { where: f.where, touchAction: 'none', userSelect: 'none', callout: 'none', menu: true, dblclick: true });
      assert.equal(found.selectPrevented, true);
      assert.equal(found.selected, '');
    } finally {
      await context.close();
    }
  });

  // A phone held sideways is asked to turn, and the game waits; a desktop window, a tablet
  // and an upright phone show the picture.
  const screens = [
    { name: 'a phone held sideways', options: { ...phone, viewport: { width: 844, height: 390 } }, hint: true },
    { name: 'an upright phone', options: phone, hint: false },
    { name: 'a wide desktop window', options: { viewport: { width: 1280, height: 720 } }, hint: false },
    { name: 'a tablet held sideways', options: { ...phone, viewport: { width: 1180, height: 820 }, deviceScaleFactor: 2 }, hint: false },
  ];
  for (const s of screens) {
    test(`${s.name} ${s.hint ? 'shows the hint to turn it' : 'shows the picture'}`, async () => {
      const { context, page } = await openGame(s.options);
      try {
        const seen = () => page.evaluate(() => ({
          hint: getComputedStyle(document.getElementById('turn')).display !== 'none',
          stage: getComputedStyle(document.getElementById('stage')).visibility,
          text: document.getElementById('turn').innerText,
        }));
        const shown = await seen();
        assert.equal(shown.hint, s.hint);
        assert.equal(shown.stage, s.hint ? 'hidden' : 'visible');
        if (!s.hint) return;
        assert.match(shown.text, /Turn your phone/);
        const at = await clock(page);
        await page.waitForTimeout(400);
        assert.equal(await clock(page), at, 'the game ran on behind the hint');
        // Turned upright: the picture, and the game goes on.
        await page.setViewportSize({ width: 390, height: 844 });
        await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'none');
        assert.equal((await seen()).stage, 'visible');
        await page.waitForFunction((t) => window.Module._spotless_clock() > t, at, { timeout: 5000 });
      } finally {
        await context.close();
      }
    });
  }

  // The drawing buffer: the screen's pixels, but the picture in it never larger than the art's
  // 1080x1920; not kept between frames; no read-back of it on load.
  const sizes = [
    { name: 'a 540x960 window', options: { viewport: { width: 540, height: 960 } }, buffer: [540, 960] },
    { name: 'a 540x960 window at 2x', options: { viewport: { width: 540, height: 960 }, deviceScaleFactor: 2 }, buffer: [1080, 1920] },
    { name: 'a phone at 3x', options: phone, buffer: [1080, 2337] },
    { name: 'a wide window at 2x', options: { viewport: { width: 900, height: 700 }, deviceScaleFactor: 2 }, buffer: [1800, 1400] },
  ];
  for (const s of sizes) {
    test(`${s.name} draws into a ${s.buffer.join('x')} buffer, not kept between frames`, async () => {
      const { context, page, messages } = await openGame(s.options);
      try {
        await page.waitForTimeout(500);
        const got = await page.evaluate(() => {
          const c = document.getElementById('canvas');
          return { buffer: [c.width, c.height], kept: c.spotlessGl.getContextAttributes().preserveDrawingBuffer };
        });
        assert.deepEqual(got, { buffer: s.buffer, kept: false });
        assert.deepEqual(messages.filter((m) => /ReadPixels|page error/.test(m)), []);
        // What the player sees can still be read, in the task that draws it.
        const lit = await page.evaluate(() => {
          const t = window.Module.spotlessPicture();
          const px = t.getContext('2d').getImageData(0, 0, t.width, t.height).data;
          let bright = 0;
          for (let i = 0; i < px.length; i += 4 * 97) if (px[i] + px[i + 1] + px[i + 2] > 90) bright++;
          return bright / (px.length / (4 * 97));
        });
        assert.ok(lit > 0.2, `the picture read back is dark (${lit.toFixed(2)} of the pixels lit)`);
      } finally {
        await context.close();
      }
    });
  }
});

describe('level after level', () => {
  // A returning player (the ads fill and are closed) plays several levels, each from the map
  // and back to it. Each time the map opens the page's memory is noted: the wasm memory, the
  // part of it in use, the JS heap. Whatever a level left behind would add up visit by visit.
  test('memory does not grow from level to level', async () => {
    const chain = levels.slice(0, 6);
    const steps = [];
    chain.forEach((scene, i) => {
      const way = fromTheMap(i, scene, walkthrough(scene)).steps;
      // The level's own opening before the player's first move, as a player sees it first.
      way.splice(way.findIndex((s) => s.do === 'waitUntil' && s.scene === scene) + 1, 0, { do: 'wait', seconds: 1 });
      steps.push(...way, { do: 'wait', seconds: 1 }, { do: 'tap', at: '@ui/compHome' });
    });
    steps.push({ do: 'waitUntil', scene: 'Selection', timeout: 5 }, { do: 'wait', seconds: 1 });
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    try {
      const run = await runPage(context, server.url, 'script=/scripts/chain.json&returning=1&memory=1',
                                { scripts: { 'chain.json': { scene: 'Selection', steps } }, timeout: 300000 });
      assert.equal(run.result.ok, true, run.result.error);
      const notes = await run.page.evaluate(() => window.spotlessMemory);
      for (const scene of chain) assert.ok(notes.some((n) => n.scene === scene), `${scene} was not played`);
      const map = notes.filter((n) => n.scene === 'Selection');
      assert.equal(map.length, chain.length + 1, `the map opened ${map.length} times`);
      const mb = (x) => (x / 1048576).toFixed(2);
      console.log(map.map((n, i) => `map after ${i} levels: wasm ${mb(n.wasm)} MB, in use ${mb(n.inUse)} MB, JS ${mb(n.js)} MB`).join('\n'));
      // From the map after the first level on (the first brings what every level shares, and
      // the drawing's caches fill): per level at most 0.5 MB more in use, 1 MB more JS heap,
      // 2 MB more wasm memory.
      const first = map[1], last = map.at(-1), n = map.length - 2;
      const perLevel = (k) => (last[k] - first[k]) / n;
      assert.ok(perLevel('inUse') <= 0.5 * 1048576, `in use ${mb(perLevel('inUse'))} MB more per level`);
      assert.ok(perLevel('js') <= 1048576, `JS heap ${mb(perLevel('js'))} MB more per level`);
      assert.ok(perLevel('wasm') <= 2 * 1048576, `wasm memory ${mb(perLevel('wasm'))} MB more per level`);
    } finally {
      await context.close();
    }
  });
});
