// Timings of the browser version (scripts/web --bench), in Debian's headless Chromium with the network
// and CPU emulated through the DevTools protocol, on a phone viewport (390 x 844 CSS pixels at 3 device
// pixels each, so a 1170 x 2532 frame):
//   - loading: when the page's loading screen and the home screen first show, and the bytes sent before
//     the home screen, on 4G (9 Mbit/s, 85 ms) and on slow 4G (1.6 Mbit/s, 150 ms) with the CPU 4x slower;
//   - a still home screen: the page's main-thread busy time, as a share of one core;
//   - frames: what each frame of the game costs (its update, drawing and putting it on the canvas) on the
//     home screen, scrolling the level list, swiping words on the board and on the outcome screen, with
//     the CPU 4x slower: median, p95, p99 and the worst, drawn by WebGL and by the software renderer
//     (?renderer=software). Besides the game's own frame, the whole animation-frame callback and the
//     page's main-thread busy time per frame (Chromium's TaskDuration: also what the browser does on
//     that thread for the page, such as handing WebGL's commands to the GPU process).
// Figures go to stdout (a Markdown table for bench/README.md) and build/web-test/bench.json. Not a test:
// the numbers depend on the machine. GLYPHMAZE_BENCH_RUNS sets the loads per network (default 3);
// GLYPHMAZE_BENCH_ONLY=loads times the loads alone (for comparing two builds: GLYPHMAZE_WEB_DIR names
// the page folder), GLYPHMAZE_BENCH_ONLY=frames skips them; GLYPHMAZE_BENCH_VERBOSE=1 prints each load's
// start-up steps.
import { writeFileSync, mkdirSync } from 'node:fs';
import {
  animationFrames, launchChromium, outDir, startServer, swipeNextWord, waitForNode, waitForPackages, waitForState,
} from './support.mjs';

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const networks = [
  { name: '4G', latency: 85, mbit: 9, cpu: 1 },
  { name: 'slow 4G, CPU 4x slower', latency: 150, mbit: 1.6, cpu: 4 },
];
const runs = Number(process.env.GLYPHMAZE_BENCH_RUNS ?? 3);
const loadsOnly = process.env.GLYPHMAZE_BENCH_ONLY === 'loads';

function percentile(values, p) {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.min(v.length - 1, Math.ceil((p / 100) * v.length) - 1)] : NaN;
}
const median = (v) => percentile(v, 50);

async function emulate(page, context, { latency, mbit, cpu }) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  if (mbit) {
    const bytes = (mbit * 1e6) / 8;
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency, downloadThroughput: bytes, uploadThroughput: bytes });
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  return cdp;
}

// One cold load: no cache, no service worker.
async function load(browser, url, network) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await emulate(page, context, network);
  const requests = new Map();
  cdp.on('Network.requestWillBeSent', (e) => requests.set(e.requestId, { url: e.request.url, wall: e.wallTime * 1000, bytes: 0 }));
  cdp.on('Network.loadingFinished', (e) => {
    const r = requests.get(e.requestId);
    if (r) r.bytes = e.encodedDataLength;
  });
  await page.goto(url, { waitUntil: 'commit' });
  await waitForState(page, (s) => s.running && s.playNow, 'the home screen', 120000);
  const t = await page.evaluate(() => {
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const times = window.glyphmaze.times();
    return { fcp: paint ? paint.startTime : NaN, home: times.home, downloaded: times.downloaded,
             firstFrame: times.firstFrame, origin: performance.timeOrigin, times };
  });
  if (process.env.GLYPHMAZE_BENCH_VERBOSE) console.log(network.name, JSON.stringify(t.times));
  const homeWall = t.origin + t.home;
  // Everything asked for before the home screen showed has arrived by then (the page waits for it).
  let before = 0;
  for (const r of requests.values()) if (r.wall <= homeWall) before += r.bytes;
  await context.close();
  return { loadingScreen: t.fcp, home: t.home, downloaded: t.downloaded, firstFrame: t.firstFrame, bytes: before };
}

async function stillCpu(browser, url) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await emulate(page, context, { cpu: 1 });
  await page.goto(url);
  await waitForState(page, (s) => s.running && s.playNow, 'the home screen');
  await waitForPackages(page);
  // Settled: 60 frames in a row without a present.
  for (;;) {
    const before = await page.evaluate(() => window.glyphmaze.presents());
    await animationFrames(page, 60);
    if ((await page.evaluate(() => window.glyphmaze.presents())) === before) break;
  }
  await cdp.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
    return { task: m.TaskDuration, time: m.Timestamp };
  };
  // Wall time, not frames: asking the page for frames would keep it drawing.
  const a = await metric();
  await new Promise((done) => setTimeout(done, 5000));
  const b = await metric();
  await context.close();
  return (100 * (b.task - a.task)) / (b.time - a.time);
}

// Times every animation-frame callback of the page (the game's frame is one of them).
function timeCallbacks() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__callbacks = [];
  window.requestAnimationFrame = (cb) =>
    raf((t) => {
      const t0 = performance.now();
      cb(t);
      window.__callbacks.push(performance.now() - t0);
    });
}

async function frames(browser, url) {
  const context = await browser.newContext(phone);
  await context.addInitScript(timeCallbacks);
  const page = await context.newPage();
  await page.goto(url);
  await waitForState(page, (s) => s.running && s.playNow, 'the home screen');
  await waitForPackages(page);
  const cdp = await emulate(page, context, { cpu: 4 });
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((x) => x.name === 'TaskDuration').value * 1000;
  };
  // {frame: [ms], present: [ms], callback: [ms], busyMs: main-thread busy time since the last take}
  let busyBefore = await busy();
  const take = async () => {
    const f = await page.evaluate(() => {
      const got = window.glyphmaze.frames();
      got.callback = window.__callbacks.splice(0);
      return got;
    });
    const now = await busy();
    f.busyMs = now - busyBefore;
    busyBefore = now;
    return f;
  };
  const out = {};
  await take();
  await animationFrames(page, 120);
  out['home screen, still'] = await take();

  const levels = await waitForNode(page, 'level.png');
  await page.mouse.click(levels.x, levels.y);
  await waitForNode(page, 'Chapter 1');
  await take();
  await page.mouse.move(195, 500);
  for (let i = 0; i < 40; i++) {
    await page.mouse.wheel(0, i < 20 ? 60 : -60);
    await animationFrames(page, 2);
  }
  out['level list, wheel scrolling'] = await take();
  await page.keyboard.press('Escape');
  const s = await waitForState(page, (st) => st.playNow, 'the home screen');

  await page.mouse.click(s.playNow.x, s.playNow.y);
  await waitForState(page, (st) => st.board && !st.busy, 'the board');
  await take();
  for (let i = 0; i < 20; i++) {
    const r = await swipeNextWord(page);
    if (r.complete || !r.board) break;
  }
  out['board, swiping words'] = await take();
  await waitForState(page, (st) => st.tapToContinue, 'the outcome screen', 60000);
  await take();
  await animationFrames(page, 180);
  out['outcome screen'] = await take();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await context.close();
  return out;
}

const server = await startServer();
const browser = await launchChromium();
const result = { loads: {}, frames: {}, stillCpuPercent: {} };
const renderers = { WebGL: '', software: '?renderer=software' };
const onlyFrames = process.env.GLYPHMAZE_BENCH_ONLY === 'frames';
try {
  for (const network of onlyFrames ? [] : networks) {
    const samples = [];
    for (let i = 0; i < runs; i++) samples.push(await load(browser, server.url, network));
    result.loads[network.name] = {
      loadingScreenMs: median(samples.map((x) => x.loadingScreen)),
      homeMs: median(samples.map((x) => x.home)),
      homeMsWorst: Math.max(...samples.map((x) => x.home)),
      downloadedMs: median(samples.map((x) => x.downloaded)),
      firstFrameMs: median(samples.map((x) => x.firstFrame)),
      bytesBeforeHome: median(samples.map((x) => x.bytes)),
    };
  }
  for (const [renderer, query] of Object.entries(loadsOnly ? {} : renderers)) {
    result.stillCpuPercent[renderer] = await stillCpu(browser, server.url + query);
    result.frames[renderer] = {};
    for (const [screen, f] of Object.entries(await frames(browser, server.url + query))) {
      const ms = f.frame, cb = f.callback;
      result.frames[renderer][screen] = {
        frames: ms.length, p50: median(ms), p95: percentile(ms, 95), p99: percentile(ms, 99), max: Math.max(...ms),
        presentP99: percentile(f.present, 99), callbackP99: percentile(cb, 99), busyPerFrame: f.busyMs / Math.max(1, ms.length),
      };
    }
  }
} finally {
  await browser.close();
  await server.stop();
}

mkdirSync(outDir, { recursive: true });
writeFileSync(`${outDir}/bench.json`, JSON.stringify(result, null, 1));
const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : '–');
const sec = (ms) => `${(ms / 1000).toFixed(2)} s`;
console.log(`\n| network (${runs} cold loads, median) | loading screen | start package in | game's first frame | home screen (worst) | sent before the home screen |`);
console.log('|---|---|---|---|---|---|');
for (const [name, l] of Object.entries(result.loads))
  console.log(`| ${name} | ${sec(l.loadingScreenMs)} | ${sec(l.downloadedMs)} | ${sec(l.firstFrameMs)} | ${sec(l.homeMs)} (${sec(l.homeMsWorst)}) | ${(l.bytesBeforeHome / 1e6).toFixed(2)} MB |`);
if (loadsOnly) process.exit(0);
for (const [renderer, percent] of Object.entries(result.stillCpuPercent))
  console.log(`\nStill home screen (${renderer}): ${percent.toFixed(2)} % of a core (page main thread).`);
console.log('\n| screen (CPU 4x slower, 1170 x 2532 frame) | drawn by | frames | median | p95 | p99 | worst | p99 of putting it on the canvas | p99 of the whole callback | main thread per frame |');
console.log('|---|---|---|---|---|---|---|---|---|---|');
for (const [renderer, screens] of Object.entries(result.frames))
  for (const [name, f] of Object.entries(screens))
    console.log(`| ${name} | ${renderer} | ${f.frames} | ${f1(f.p50)} ms | ${f1(f.p95)} ms | ${f1(f.p99)} ms | ${f1(f.max)} ms | ${f1(f.presentP99)} ms | ${f1(f.callbackP99)} ms | ${f1(f.busyPerFrame)} ms |`);
