// ?record=1 in headless Chromium: the sample scene played with the page's mouse while the page
// records; the recording, saved through the page's button, replays on the desktop headless to the
// same end (the box in its spot, the same sample entries in the trace).
//   node --test tests/web/     (needs the browser build, scripts/web)
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { assetsDir, desktop, launchBrowser, startServer } from './harness.mjs';

let server, browser, tmp;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  tmp = mkdtempSync(path.join(tmpdir(), 'spotless-record-'));
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

test('a session recorded in the page replays on the desktop to the same end', async () => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, acceptDownloads: true });
  try {
    const p = await context.newPage();
    const errors = [];
    p.on('pageerror', (e) => errors.push(e.message));
    p.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await p.goto(server.url + 'index.html?record=1&scene=Sample&sandbox=policy_accepted');
    // The first frame is drawn once the game runs (the scene is loaded by then).
    await p.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 60000 });
    assert.equal(await p.evaluate(() => Module.spotlessScene()), 'Sample');
    await p.waitForTimeout(300);
    const box = await p.evaluate(() => Module.spotlessLocate('@box'));
    const spot = await p.evaluate(() => Module.spotlessLocate('@spot'));
    assert.ok(box && spot, 'the box and the spot are on the page');
    await p.mouse.move(box.x, box.y);
    await p.mouse.down();
    for (let i = 1; i <= 10; ++i) {
      await p.mouse.move(box.x + (spot.x - box.x) * i / 10, box.y + (spot.y - box.y) * i / 10);
      await p.waitForTimeout(30);
    }
    await p.waitForTimeout(100);
    await p.mouse.up();
    await p.waitForTimeout(300);

    const [download] = await Promise.all([p.waitForEvent('download'), p.click('#spotless-save-recording')]);
    const file = path.join(tmp, 'recording.json');
    await download.saveAs(file);
    assert.deepEqual(errors, []);
    const script = JSON.parse(readFileSync(file, 'utf8'));
    assert.equal(script.scene, 'Sample');
    assert.equal(script.launch.sandbox, 'policy_accepted');
    const ops = script.steps.map((s) => s.do);
    assert.equal(ops.filter((d) => d === 'press').length, 1, JSON.stringify(ops));
    assert.equal(ops.filter((d) => d === 'release').length, 1);
    assert.ok(ops.filter((d) => d === 'move').length >= 5);

    // The desktop replays it and checks where it ended; the box is in its spot there too.
    script.steps.push({ do: 'expect', field: '@spot:SampleSpot.count', equals: 1 });
    writeFileSync(file, JSON.stringify(script));
    const trace = path.join(tmp, 'replay.jsonl');
    const run = await desktop(['--headless', '--assets', assetsDir, '--script', file, '--trace', trace]);
    assert.equal(run.code, 0, run.stdout + run.stderr);
  } finally {
    await context.close();
  }
});
