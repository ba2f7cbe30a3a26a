// The game in headless Chromium: the browser build (build/web/, scripts/web) plays what the
// desktop plays, frame for frame, and keeps progress across a reload.
//   node --test tests/web/           (scripts/test runs it after building the browser version)
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { assetsDir, desktop, fromTheMap, launchBrowser, root, runPage, startServer, traceKinds } from './harness.mjs';

const buildList = JSON.parse(readFileSync(path.join(assetsDir, 'build.json'), 'utf8')).scenes;
const levels = buildList.slice(buildList.indexOf('ToiletClean'), buildList.indexOf('Letter') + 1);
const walkthrough = (scene) => JSON.parse(readFileSync(path.join(assetsDir, 'walkthroughs', scene + '.json'), 'utf8'));

let server, browser, tmp;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  tmp = mkdtempSync(path.join(tmpdir(), 'spotless-web-'));
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

// The script played in a fresh browser context (its own storage) and by the desktop program; as a
// returning player with the ads filling (returning=1, --returning) when asked.
async function playBoth(name, script, { desktopArgs = [], returning = false } = {}) {
  const file = path.join(tmp, name + '.json');
  writeFileSync(file, JSON.stringify(script));
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  try {
    const query = `script=/scripts/${name}.json` + (returning ? '&returning=1' : '');
    const web = await runPage(context, server.url, query, { scripts: { [name + '.json']: script } });
    const mode = returning ? ['--returning'] : ['--sandbox', 'policy_accepted'];
    const native = await desktop(['--headless', '--assets', assetsDir, '--script', file, ...mode, ...desktopArgs]);
    return { web: web.result, errors: web.errors, native };
  } finally {
    await context.close();
  }
}

describe('the walkthroughs in the browser', () => {
  test('the toilet walkthrough plays to its complete panel with the trace the desktop makes', async () => {
    const { web, errors, native } = await playBoth('ToiletClean', { ...walkthrough('ToiletClean'), scene: 'ToiletClean',
      steps: [...walkthrough('ToiletClean').steps, { do: 'expect', active: '@ui/lvlComp' }] });
    assert.equal(native.code, 0, native.stderr);
    assert.equal(web.ok, true, web.error);
    assert.equal(web.scene, 'ToiletClean');
    assert.equal(web.steps, web.stepsTotal);
    assert.deepEqual(web.trace, traceKinds(native.stdout));
    assert.deepEqual(errors, []);
  });

  for (const [index, scene] of levels.entries()) {
    test(`${scene} plays from the map to its complete panel as on the desktop`, async () => {
      const { web, native } = await playBoth('map-' + scene, fromTheMap(index, scene, walkthrough(scene)));
      assert.equal(native.code, 0, native.stderr);
      assert.equal(web.ok, true, web.error);
      assert.equal(web.scene, scene);
      assert.deepEqual(web.trace, traceKinds(native.stdout));
    });
  }

  // As a returning player: the first launch played before, the way in through the splash and the
  // menu (the app-open ad shown on load closed), the banner up, the ads met closed.
  for (const [index, scene] of levels.entries()) {
    test(`${scene} plays from the map to its complete panel as a returning player, as on the desktop`, async () => {
      const { web, native } = await playBoth('returning-' + scene, fromTheMap(index, scene, walkthrough(scene)),
                                             { returning: true });
      assert.equal(web.ok, native.code === 0, `web: ${web.error}\ndesktop: ${native.stderr}`);
      assert.deepEqual(web.trace, traceKinds(native.stdout));
      assert.equal(native.code, 0, native.stderr);
      assert.equal(web.scene, scene);
      assert.ok(web.trace.cover >= 2, `the app-open ad on the way in was not met and closed: ${JSON.stringify(web.trace)}`);
    });
  }

  test('a script that fails is reported with its step, as on the desktop', async () => {
    const script = { scene: 'ToiletClean', steps: [{ do: 'expect', active: '@ui/lvlComp' }] };
    const { web, native } = await playBoth('failing', script);
    assert.equal(native.code, 1);
    assert.equal(web.ok, false);
    assert.equal(web.code, 1);
    assert.match(web.error, /lvlComp/);
  });
});

describe('the browser around the game', () => {
  test('progress made in one visit is there after a reload', async () => {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    try {
      const check = { scene: 'Selection', steps: [
        { do: 'waitUntil', scene: 'Selection', timeout: 5 },
        { do: 'expect', store: 'ToiletCleanstar', equals: 2 },
        { do: 'expect', store: 'LvlNo', equals: 2 },
      ] };
      const scripts = { 'toilet.json': fromTheMap(0, 'ToiletClean', walkthrough('ToiletClean')), 'check.json': check };
      // Before any play the check fails: it can tell kept progress from none.
      const fresh = await runPage(context, server.url, 'script=/scripts/check.json&store=keep', { scripts });
      assert.equal(fresh.result.ok, false);
      const played = await runPage(context, server.url, 'script=/scripts/toilet.json&store=keep', { scripts, page: fresh.page });
      assert.equal(played.result.ok, true, played.result.error);
      await played.page.waitForFunction(() => (window.Module.spotlessPersisted || 0) >= 1, null, { timeout: 10000 });
      await played.page.goto('about:blank');
      const again = await runPage(context, server.url, 'script=/scripts/check.json&store=keep', { scripts, page: played.page });
      assert.equal(again.result.ok, true, again.result.error);
    } finally {
      await context.close();
    }
  });

  test('a second tab of the game keeps nothing and says so, so it cannot undo the first tab', async () => {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    try {
      const check = { scene: 'Selection', steps: [
        { do: 'waitUntil', scene: 'Selection', timeout: 5 },
        { do: 'expect', store: 'LvlNo', equals: 2 },
      ] };
      const scripts = { 'toilet.json': fromTheMap(0, 'ToiletClean', walkthrough('ToiletClean')), 'check.json': check };
      const first = await context.newPage();
      await first.goto(server.url + 'index.html?scene=MainMenu');
      await first.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 30000 });
      assert.equal(await first.evaluate(() => Module.spotlessStoreOwner), true);
      const warnings = [];
      const second = await context.newPage();
      second.on('console', (m) => warnings.push(m.text()));
      const played = await runPage(context, server.url, 'script=/scripts/toilet.json&store=keep', { scripts, page: second });
      assert.equal(played.result.ok, true, played.result.error);
      assert.equal(await second.evaluate(() => Module.spotlessStoreOwner), false);
      assert.ok(warnings.some((w) => w.includes('open in another tab')), warnings.join('\n'));
      await second.close();
      await first.close();
      const after = await runPage(context, server.url, 'script=/scripts/check.json&store=keep', { scripts });
      assert.equal(after.result.ok, false, 'the second tab\'s progress was kept');
    } finally {
      await context.close();
    }
  });

  test("the browser's offline state holds the runtime back on a first launch", async () => {
    const script = { scene: 'Splash', steps: [
      { do: 'wait', frames: 2 },
      { do: 'tap', at: '@PrivacyPolicyPanel/privacyAccept' },
      { do: 'wait', seconds: 4 },
      { do: 'expect', scene: 'MainMenu' },
      { do: 'expect', trace: 'client_call', with: { client: 'firebase' }, count: { exactly: 0 } },
    ] };
    for (const offline of [true, false]) {
      const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
      try {
        // What the browser reports to the page (the page itself must load, so the network
        // stays up for the files).
        if (offline) await context.addInitScript(() => Object.defineProperty(Navigator.prototype, 'onLine', { get: () => false }));
        const run = await runPage(context, server.url, 'script=/scripts/offline.json&sandbox=default&network=real',
                                  { scripts: { 'offline.json': script } });
        // Online, the runtime starts after the acceptance, so the same expectation fails.
        assert.equal(run.result.ok, offline, run.result.error);
      } finally {
        await context.close();
      }
    }
  });

  // A press where the page shows an object reaches that object, through the letterbox and at
  // the screen's pixel density, from a mouse or a finger.
  const inputs = [
    { name: 'a mouse click', options: { viewport: { width: 540, height: 960 } }, press: (p, at) => p.mouse.click(at.x, at.y) },
    { name: 'a mouse click on a wide, high-density screen', options: { viewport: { width: 900, height: 700 }, deviceScaleFactor: 2 },
      press: (p, at) => p.mouse.click(at.x, at.y) },
    { name: 'a finger tap', options: { viewport: { width: 400, height: 800 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 },
      press: (p, at) => p.touchscreen.tap(at.x, at.y) },
  ];
  for (const input of inputs) {
    test(`${input.name} on Play opens the map`, async () => {
      const context = await browser.newContext(input.options);
      try {
        const page = await context.newPage();
        await page.goto(server.url + 'index.html?scene=MainMenu&sandbox=policy_accepted');
        await page.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 30000 });
        const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
        const { width, height } = input.options.viewport;
        // The canvas is the whole window at the screen's own density (the 9:16 picture is
        // letterboxed in it, the bars part of the screen the ads are laid out on), but with the
        // picture no larger than the art's 1080x1920 (a phone at 3x draws at less).
        const dpr = input.options.deviceScaleFactor || 1;
        const scale = dpr * Math.min(1, 1080 / (Math.min(width, height * 9 / 16) * dpr));
        assert.ok(Math.abs(size[0] - width * scale) <= 2 && Math.abs(size[1] - height * scale) <= 2, `canvas ${size}`);
        await page.waitForTimeout(300);
        const at = await page.evaluate(() => Module.spotlessLocate('@playButton'));
        assert.ok(at, 'the play button is on screen');
        // A press beside the button does nothing.
        await input.press(page, { x: at.x, y: at.y + 200 });
        await page.waitForTimeout(500);
        assert.equal(await page.evaluate(() => Module.spotlessScene()), 'MainMenu');
        await input.press(page, at);
        await page.waitForFunction(() => Module.spotlessScene() === 'Selection', null, { timeout: 5000 });
      } finally {
        await context.close();
      }
    });
  }

  test('the game itself runs in the page loop from its first scene', async () => {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    try {
      const run = await runPage(context, server.url, 'frames=30');
      assert.equal(run.result.ok, true, run.result.error);
      const frames = await run.page.evaluate(() => (window.spotlessFrames || []).length);
      assert.ok(frames >= 30, `${frames} frames`);
      assert.ok(await run.page.evaluate(() => window.spotlessFirstFrameMs > 0));
      assert.deepEqual(run.errors, []);
    } finally {
      await context.close();
    }
  });
});
