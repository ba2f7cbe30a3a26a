// The player's own first frame in the browser: index.html with nothing in the address (the game
// from its splash), a phone's screen (390x844 CSS pixels at 3x, touch), no service worker, the
// cache off and the page's CPU slowed by DevTools' throttling; navigation start -> first frame
// drawn (window.spotlessFirstFrameMs). After scripts/web --build:
//   node bench/web_first_frame.mjs [cpu slowdown, 4] [loads, 5] [address query, e.g. ?scene=X]
// SPOTLESS_WEB_DIR=<a copy of build/web/site> measures another build.
import { launchBrowser, startServer } from '../tests/web/harness.mjs';
const cpu = Number(process.argv[2] || 4), runs = Number(process.argv[3] || 5), q = process.argv[4] || '';
const server = await startServer();
const browser = await launchBrowser();
const xs = [];
for (let i = 0; i < runs; i++) {
  const c = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true, serviceWorkers: 'block' });
  const p = await c.newPage();
  const cdp = await c.newCDPSession(p);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  await p.goto(server.url + 'index.html' + q);
  await p.waitForFunction(() => window.spotlessFirstFrameMs !== undefined, null, { timeout: 60000, polling: 50 });
  xs.push(await p.evaluate(() => window.spotlessFirstFrameMs));
  await c.close();
}
xs.sort((a, b) => a - b);
console.log(`${cpu}x: median ${xs[Math.floor(xs.length / 2)].toFixed(0)} ms (${xs.map((x) => x.toFixed(0)).join(', ')})`);
await browser.close(); await server.close();
