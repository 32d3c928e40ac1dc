// Frame cost of each screen of the browser build, in headless Chromium (playwright-core): the time the
// page's animation-frame callback takes (the game's update and draw, then putting the frame on the
// canvas), on the screens the native screens_bench measures: home, swipe (a finger moving along a word's
// path, never letting go), outcome (level 1 just solved), chapters (the list dragged up and down) and
// calendar. Several pages are measured in turns in one run, so that a build can be compared with another
// under the same load of the machine:
//
//   node tests/web/frames.bench.mjs [--frames N] [--rounds R] [--throttle X] [--size WxH] [--scale S]
//                                   [--shots OUT] DIR[?QUERY] [DIR[?QUERY]...]
//
// Each DIR is a built page (scripts/web --build writes build/web/), served here on a free localhost port;
// a QUERY goes to its address (build/web?renderer=software draws in software instead of WebGL).
// --throttle X slows the CPU X times (Chromium's own throttling); --size is the viewport (720x1280: the
// frame is 720 × 1280, as in screens_bench) and --scale its device pixels per CSS pixel (1; a phone at
// --size 390x844 --scale 3 draws a 1170 × 2532 frame); --shots saves each screen of the first page as
// OUT/frames-SCREEN.png after its frames, to see what was measured. Figures are per screen over all
// rounds: median, mean, p95 and p99 in ms. Needs Debian's Chromium and playwright-core in
// tests/web/node_modules (tests/web/run installs it; or npm ci there).
import { createServer } from 'node:http';
import { mkdir, readFile } from 'node:fs/promises';
import { extname, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const args = process.argv.slice(2);
const options = { frames: 300, rounds: 2, throttle: 1, size: '720x1280', scale: 1, shots: '' };
const dirs = [], queries = [];
for (let i = 0; i < args.length; i++) {
  const a = args[i];
  if (a === '--frames' || a === '--rounds' || a === '--throttle' || a === '--scale') options[a.slice(2)] = Number(args[++i]);
  else if (a === '--size' || a === '--shots') options[a.slice(2)] = args[++i];
  else if (a.startsWith('--')) throw new Error(`frames.bench: unknown option ${a}`);
  else {
    const q = a.indexOf('?');
    dirs.push(resolve(q < 0 ? a : a.slice(0, q)));
    queries.push(q < 0 ? '' : a.slice(q));
  }
}
if (dirs.length === 0) {
  console.error('usage: node tests/web/frames.bench.mjs [--frames N] [--rounds R] [--throttle X] [--size WxH] [--shots OUT] DIR...');
  process.exit(2);
}
const [width, height] = options.size.split('x').map(Number);
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

// One static server per page folder.
function serve(dir) {
  return new Promise((ok) => {
    const server = createServer(async (req, res) => {
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      const file = join(dir, path === '/' ? 'index.html' : path);
      if (!file.startsWith(dir)) return res.writeHead(403).end();
      try {
        const body = await readFile(file);
        res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' }).end(body);
      } catch {
        res.writeHead(404).end();
      }
    });
    server.listen(0, '127.0.0.1', () => ok(server));
  });
}

// Times every animation-frame callback of the page; the bench's own waits use the untimed original.
function timeFrames() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__raf = raf;
  window.__frames = null;  // not recording
  window.requestAnimationFrame = (cb) =>
    raf((t) => {
      const t0 = performance.now();
      cb(t);
      if (window.__frames) window.__frames.push(performance.now() - t0);
    });
}

const nextFrame = (page) => page.evaluate(() => new Promise((r) => window.__raf(() => r())));

async function waitFor(page, predicate, what, timeout = 60000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const s = await page.evaluate(() => window.glyphmaze && window.glyphmaze.state());
    if (s && predicate(s)) return s;
    if (Date.now() > deadline) throw new Error(`frames.bench: timed out waiting for ${what}`);
    await page.waitForTimeout(50);
  }
}

// Records the callbacks of the next `n` frames while `during(frame)` runs once per frame; then saves a
// screenshot to the file `shot` unless it is empty.
async function record(page, n, shot, during = async () => {}) {
  await page.evaluate(() => (window.__frames = []));
  for (let f = 0; f < n; f++) {
    await during(f);
    await nextFrame(page);
  }
  const v = await page.evaluate(() => {
    const v = window.__frames;
    window.__frames = null;
    return v;
  });
  if (shot) await page.screenshot({ path: shot });
  return v;
}

async function click(page, what) {
  const at = await page.evaluate((w) => window.glyphmaze.find(w), what);
  if (!at) throw new Error(`frames.bench: no ${what} on the screen`);
  await page.mouse.click(at.x, at.y);
}

// Positions along a finger path (page points), `step` apart, to its end a little short and back.
function backAndForth(points, step) {
  const out = [];
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1], b = points[i], d = Math.hypot(b.x - a.x, b.y - a.y);
    for (let s = 0; s < d; s += step) out.push({ x: a.x + ((b.x - a.x) * s) / d, y: a.y + ((b.y - a.y) * s) / d });
  }
  out.splice(-2);  // never the last letter: the word is not completed
  return out.concat(out.slice(1, -1).reverse());
}

async function measurePage(browser, url, shots) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: options.scale });
  await context.addInitScript(timeFrames);
  const page = await context.newPage();
  if (options.throttle > 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: options.throttle });
  }
  const out = {};
  const rec = (screen, during) => record(page, options.frames, shots && join(shots, `frames-${screen}.png`), during);
  await page.goto(url);
  let s = await waitFor(page, (st) => st.running && st.playNow, 'the home screen');
  await page.waitForTimeout(1000);  // the home screen's entrance is over
  out.home = await rec('home');

  await click(page, 'level.png');
  await page.waitForTimeout(1000);
  const c = s.canvas, x = c.x + c.width / 2, y0 = c.y + c.height * 0.6;
  await page.mouse.move(x, y0);
  await page.mouse.down();
  out.chapters = await rec('chapters', (f) => {
    const phase = f % 40, offset = ((phase < 20 ? phase : 40 - phase) * 24 * c.height) / 1280;
    return page.mouse.move(x, y0 - offset);
  });
  await page.mouse.up();
  await page.keyboard.press('Escape');
  await waitFor(page, (st) => st.playNow, 'the home screen after the chapters');

  await click(page, 'challenge.png');
  await page.waitForTimeout(1000);
  out.calendar = await rec('calendar');
  await page.keyboard.press('Escape');
  s = await waitFor(page, (st) => st.playNow, 'the home screen after the calendar');

  await page.mouse.click(s.playNow.x, s.playNow.y);
  s = await waitFor(page, (st) => st.board && !st.busy && st.swipe && st.swipe.length > 1, 'the board');
  const path = backAndForth(s.swipe, (12 * c.height) / 1280);
  await page.mouse.move(path[0].x, path[0].y);
  await page.mouse.down();
  out.swipe = await rec('swipe', (f) => page.mouse.move(path[f % path.length].x, path[f % path.length].y));
  await page.mouse.move(path[0].x, path[0].y);
  await page.mouse.up();

  for (let guard = 0; guard < 100; guard++) {
    s = await waitFor(page, (st) => !st.board || st.complete || (!st.busy && st.swipe), 'the board to settle');
    if (!s.board || s.complete) break;
    const first = s.swipe[0];
    await page.mouse.move(first.x, first.y);
    await page.mouse.down();
    for (const p of s.swipe.slice(1)) await page.mouse.move(p.x, p.y, { steps: 4 });
    await page.mouse.up();
    const before = JSON.stringify(s.swipe);
    await waitFor(page, (st) => st.complete || !st.board || st.busy || JSON.stringify(st.swipe) !== before, 'the word');
  }
  await waitFor(page, (st) => st.tapToContinue, 'the outcome screen');
  out.outcome = await rec('outcome');
  await context.close();
  return out;
}

function summary(v) {
  const s = [...v].sort((a, b) => a - b), at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const mean = s.reduce((a, b) => a + b, 0) / s.length;
  return { median: at(0.5), mean, p95: at(0.95), p99: at(0.99), frames: s.length };
}

if (options.shots) await mkdir(options.shots, { recursive: true });
const servers = await Promise.all(dirs.map(serve));
const launchArgs = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
const all = dirs.map(() => ({}));
try {
  for (let round = 0; round < options.rounds; round++)
    for (let d = 0; d < dirs.length; d++) {
      const shots = round === 0 && d === 0 ? options.shots : '';
      const got = await measurePage(browser, `http://127.0.0.1:${servers[d].address().port}/${queries[d]}`, shots);
      for (const [screen, v] of Object.entries(got)) (all[d][screen] ??= []).push(...v);
    }
} finally {
  await browser.close();
  servers.forEach((s) => s.close());
}

console.log(`frame callback ms, ${width}x${height} viewport, CPU throttle ${options.throttle}x, ${options.rounds} x ${options.frames} frames per screen`);
console.log(['screen'.padEnd(10), ...dirs.map((d, i) => (d.replace(/.*\/build\//, '') + queries[i]).padStart(30))].join(''));
for (const screen of ['home', 'swipe', 'outcome', 'chapters', 'calendar']) {
  const cells = all.map((r) => {
    // A screen that went still runs its loop on a timer, not on animation frames: nothing to time.
    if (!r[screen] || r[screen].length === 0) return 'no frames'.padStart(30);
    const m = summary(r[screen]);
    return `${m.median.toFixed(2)} / ${m.mean.toFixed(2)} / ${m.p95.toFixed(2)} / ${m.p99.toFixed(2)}`.padStart(30);
  });
  console.log([screen.padEnd(10), ...cells].join(''));
}
console.log('(median / mean / p95 / p99)');
