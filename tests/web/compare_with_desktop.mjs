// The browser's picture against the desktop's, moment by moment: for each case below the page
// plays the same scene and script on the fixed step as the desktop's offscreen screenshot does,
// both pictures are taken at the same frame (540x960, or twice that), and the pixel difference
// is printed.
// A case fails when the pictures differ by more than antialiasing and font rasterisation do
// (mean over 4 of 255, or more than 3% of the pixels off by more than 32): a missing item,
// a shifted layout, a wrong colour or a mask not applied all go well above that.
//
//   node tests/web/compare_with_desktop.mjs [--only NAME[,NAME]] [--scenes A[,B]] [--out DIR]
// --scenes adds a case per scene named (opened and played for 90 frames).
//
// Needs build/web (scripts/web --build) and build/default/app/spotless; playwright-core comes
// from build/web-deps. The pictures of each case are written to DIR as NAME.web.png and
// NAME.desktop.png, with NAME.sbs.png showing both and their difference. Without --out they go
// to a new temporary folder (runs side by side do not mix), named at the end when a case failed
// and removed when all passed.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { diffPngs, sideBySidePng } from './image_diff.mjs';
import { launchBrowser, startServer } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const kMeanLimit = 4;
export const kOverLimit = 0.03;

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const chosenDir = option('--out', '');
const outDir = chosenDir || fs.mkdtempSync(path.join(os.tmpdir(), 'spotless-compare-'));
const only = option('--only', '') ? option('--only', '').split(',') : null;
const desktop = path.join(root, 'build/default/app/spotless');

const walkthrough = (name) => JSON.parse(fs.readFileSync(path.join(root, 'assets/walkthroughs', name + '.json'), 'utf8'));

// PoolClean up to the middle of a rub: the script to the first drag after the log line that
// names `tool`, that drag cut after half its way.
function poolMidRub(tool) {
  const w = walkthrough('PoolClean');
  const log = w.steps.findIndex((s) => s.do === 'log' && s.message.includes(tool));
  const at = w.steps.findIndex((s, i) => i > log && s.do === 'drag' && s.via);
  const rub = { ...w.steps[at] };
  rub.via = rub.via.slice(0, Math.ceil(rub.via.length / 2));
  rub.to = rub.via.pop();
  rub.seconds = rub.seconds / 2;
  return { scene: w.scene, steps: [...w.steps.slice(0, at), rub] };
}

// Each case: a scene opened and played for `frames`, or a script played to its end (then
// `frames` more when given).
const cases = [
  { name: 'ToiletClean', scene: 'ToiletClean', frames: 90 },
  // A phone's screen: two canvas pixels to a page pixel, 1080x1920 on both sides.
  { name: 'ToiletClean-2x', scene: 'ToiletClean', frames: 90, scale: 2 },
  { name: 'PoolClean', scene: 'PoolClean', frames: 90 },
  { name: 'WindowClean', scene: 'WindowClean', frames: 90 },
  { name: 'MainMenu', scene: 'MainMenu', frames: 90 },
  { name: 'Selection', scene: 'Selection', frames: 90 },
  // A first start: the privacy panel's wrapped paragraphs.
  { name: 'Splash-first-start', scene: 'Splash', frames: 240, sandbox: 'default' },
  { name: 'PoolClean-spray-mid-rub', script: poolMidRub('spray') },
  { name: 'PoolClean-mop-mid-rub', script: poolMidRub('mop') },
  { name: 'ToiletClean-complete', script: walkthrough('ToiletClean'), frames: 60 },
  // The last level's Next: the next level opens with the banner ad drawn under it.
  { name: 'Letter-next-banner', script: { ...walkthrough('Letter'), steps: [...walkthrough('Letter').steps,
      { do: 'wait', seconds: 1 }, { do: 'tap', at: '@ui/compNext' }] }, frames: 45 },
];

for (const scene of option('--scenes', '') ? option('--scenes', '').split(',') : [])
  if (!cases.some((c) => c.name === scene)) cases.push({ name: scene, scene, frames: 90 });

// Each side on its own device (the page reports the browser's memory, the desktop the
// machine's; both are above what switches an ad network off).
const caseScript = (c) => c.script || { scene: c.scene, steps: [] };

// The page's picture and the frame it was drawn at.
async function webShot(browser, c) {
  const page = await browser.newPage({ viewport: { width: 540, height: 960 }, deviceScaleFactor: c.scale || 1 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The game's own log goes to the console as errors too; only the drawing's complaints count.
  page.on('console', (m) => {
    if (m.type() === 'error' && /spotless:|WebGL|GL_/.test(m.text())) errors.push(m.text());
  });
  // A scene without a script still plays on the fixed step: an empty script opens it.
  await page.addInitScript((text) => { window.spotlessScripts = { 'case.json': text }; }, JSON.stringify(caseScript(c)));
  const q = new URLSearchParams({ script: '/scripts/case.json' });
  if (c.scene) q.set('scene', c.scene);
  if (c.frames) q.set('frames', String(c.frames));
  if (c.sandbox) q.set('sandbox', c.sandbox);
  await page.goto(`${server.url}index.html?${q}`);
  await page.waitForFunction(() => window.spotlessResult !== undefined, null, { timeout: 180000 });
  const result = await page.evaluate(() => window.spotlessResult);
  const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  await page.close();
  if (!result.ok) throw new Error(`${c.name}: the page's run failed: ${result.error}`);
  return { png: Buffer.from(url.split(',')[1], 'base64'), frames: result.frames, errors };
}

// The desktop's offscreen picture at the given frame of the same run.
function desktopShot(c, frames, file) {
  const scriptFile = path.join(outDir, c.name + '.script.json');
  fs.writeFileSync(scriptFile, JSON.stringify(caseScript(c)));
  const argv = ['--script', scriptFile, '--screenshot', file, '--at', String(frames / 60), '--size', `${540 * (c.scale || 1)}x${960 * (c.scale || 1)}`];
  if (c.scene) argv.push('--scene', c.scene);
  if (c.sandbox) argv.push('--sandbox', c.sandbox);
  const out = execFileSync(desktop, argv, { encoding: 'utf8' });
  const m = /frame (\d+)/.exec(out);
  if (!m) throw new Error(`${c.name}: the desktop did not say which frame it drew: ${out}`);
  return Number(m[1]);
}

fs.mkdirSync(outDir, { recursive: true });
const server = await startServer();
const browser = await launchBrowser();
const diffPage = await browser.newPage();
let failed = 0;
try {
  console.log('case                    frame  meanAbsDiff  fractionOver32  verdict');
  for (const c of cases) {
    if (only && !only.includes(c.name)) continue;
    const web = await webShot(browser, c);
    const webFile = path.join(outDir, c.name + '.web.png');
    const deskFile = path.join(outDir, c.name + '.desktop.png');
    fs.writeFileSync(webFile, web.png);
    const deskFrame = desktopShot(c, web.frames, deskFile);
    const d = await diffPngs(diffPage, web.png, fs.readFileSync(deskFile));
    fs.writeFileSync(path.join(outDir, c.name + '.sbs.png'), await sideBySidePng(diffPage, web.png, fs.readFileSync(deskFile)));
    const problems = [];
    if (deskFrame !== web.frames) problems.push(`frames differ (page ${web.frames}, desktop ${deskFrame})`);
    if (!d.sameSize) problems.push(`sizes differ`);
    if (d.meanAbsDiff > kMeanLimit) problems.push(`mean ${d.meanAbsDiff.toFixed(2)} > ${kMeanLimit}`);
    if (d.fractionOver32 > kOverLimit) problems.push(`over32 ${d.fractionOver32.toFixed(4)} > ${kOverLimit}`);
    if (web.errors.length) problems.push(`page errors: ${web.errors.join(' | ')}`);
    if (problems.length) failed++;
    console.log(`${c.name.padEnd(24)}${String(web.frames).padStart(5)}  ${d.meanAbsDiff.toFixed(3).padStart(11)}` +
                `  ${d.fractionOver32.toFixed(5).padStart(14)}  ${problems.length ? 'FAIL: ' + problems.join('; ') : 'ok'}`);
  }
} finally {
  await browser.close();
  await server.close();
}
if (failed) console.log(`${failed} case(s) failed; pictures in ${outDir}`);
else if (chosenDir) console.log(`all cases within the limits; pictures in ${outDir}`);
else {
  fs.rmSync(outDir, { recursive: true, force: true });
  console.log('all cases within the limits');
}
process.exit(failed ? 1 : 0);
