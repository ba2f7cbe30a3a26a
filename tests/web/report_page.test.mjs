// The report page of a run (spotless --report) in headless Chromium: a returning player's toilet
// level played headless, its trace with a broken line added, the page opened from the file with
// every request off the machine refused. The page must load without a console error and show the
// figures the trace holds, counted here from the trace itself.
//   node --test tests/web/report_page.test.mjs    (scripts/test runs every tests/web test; ctest
//   runs this one and skips it where Chromium or playwright-core is missing)
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { assetsDir, chromiumPath, desktop, desktopProgram, launchBrowser, root } from './harness.mjs';

const missing = [
  [existsSync(chromiumPath()), `Chromium (${chromiumPath()})`],
  [existsSync(path.join(root, 'build/web-deps/node_modules/playwright-core/package.json')),
   'playwright-core (build/web-deps; scripts/common.sh spotless_web_deps)'],
  [existsSync(desktopProgram), `the desktop program (${desktopProgram})`],
].filter(([ok]) => !ok).map(([, what]) => what);
if (missing.length && process.env.SPOTLESS_SKIP_CODE) {
  console.log(`report page test skipped: no ${missing.join(', no ')}`);
  process.exit(Number(process.env.SPOTLESS_SKIP_CODE));
}

let browser, tmp;
before(async () => {
  if (missing.length) return;
  tmp = mkdtempSync(path.join(tmpdir(), 'spotless-report-'));
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  if (tmp) rmSync(tmp, { recursive: true, force: true });
});

// What the page should say, counted from the trace's lines.
function expected(traceFile) {
  let sessions = 0, revenue = 0, bad = 0;
  const requests = {};
  readFileSync(traceFile, 'utf8').split('\n').forEach((line) => {
    if (!line.trim()) return;
    let e;
    try { e = JSON.parse(line); } catch { ++bad; return; }
    if (e.kind === 'level' && e.event === 'Start') ++sessions;
    if (e.kind === 'ad_request' && e.action === 'show') {
      const key = e.placement || `(${e.format})`;
      requests[key] = (requests[key] || 0) + 1;
    }
    if (e.kind === 'client_call' && e.client === 'adjust' && e.call === 'TrackAdRevenue') revenue += e.revenue;
  });
  return { sessions, revenue, bad, requests };
}

test('the report of a run opens without errors and shows its sessions, ads by placement and revenue',
  { skip: missing.length ? `no ${missing.join(', no ')}` : false }, async () => {
    const trace = path.join(tmp, 'trace.jsonl');
    const run = await desktop(['--headless', '--returning', '--assets', assetsDir, '--script',
      path.join(assetsDir, 'walkthroughs/ToiletClean.json'), '--trace', trace]);
    assert.equal(run.code, 0, run.stderr);
    appendFileSync(trace, '{"frame": 1, "kind": cut off\n');
    const page = path.join(tmp, 'report.html');
    const made = await desktop(['--report', trace, '--out', page]);
    assert.equal(made.code, 0, made.stderr);
    const want = expected(trace);
    assert.ok(want.sessions >= 1 && want.revenue > 0 && want.bad === 1, JSON.stringify(want));

    const context = await browser.newContext();
    try {
      const p = await context.newPage();
      const errors = [], fetched = [];
      p.on('pageerror', (e) => errors.push(e.message));
      p.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      await context.route('**/*', (r) => {
        if (r.request().url().startsWith('file:')) return r.continue();
        fetched.push(r.request().url());
        return r.abort();
      });
      await p.goto('file://' + page);
      assert.deepEqual(errors, []);
      assert.deepEqual(fetched, [], 'the page fetched something');
      const text = (sel) => p.locator(sel).innerText();
      assert.equal(Number(await text('#level-sessions')), want.sessions);
      assert.equal(Number(await p.locator('#sessions tr[data-scene]').count()), want.sessions);
      assert.equal(Number(await text('#unreadable')), 1);
      assert.ok((await text('#bad-lines')).includes('cut off'));
      assert.ok(Math.abs(Number(await text('#total-revenue')) - want.revenue) < 5e-7,
        `${await text('#total-revenue')} vs ${want.revenue}`);
      const rows = await p.locator('#ads-by-placement tr[data-placement]').evaluateAll((trs) =>
        trs.map((tr) => [tr.dataset.placement, Number(tr.querySelector('.requests').textContent)]));
      const shown = Object.fromEntries(rows.filter(([, n]) => n > 0));
      assert.deepEqual(shown, want.requests);
      assert.equal(await p.locator('#revenue-curve polyline').count(),
        new Set(readFileSync(trace, 'utf8').split('\n').filter((l) => l.includes('"TrackAdRevenue"'))
          .map((l) => JSON.parse(l).network)).size);
    } finally {
      await context.close();
    }
  });
