// What the browser test and the benchmark share: the page's own server (hosts/web/serve.py, started and
// stopped here), Debian's Chromium, and waiting on the game's debug hook (window.glyphmaze).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { deflateSync, inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const pageDir = process.env.GLYPHMAZE_WEB_DIR ?? new URL('../../build/web/', import.meta.url).pathname;
export const outDir = process.env.GLYPHMAZE_WEB_OUT ?? new URL('../../build/web-test/', import.meta.url).pathname;
const serveScript = new URL('../../hosts/web/serve.py', import.meta.url).pathname;
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

/// Serves `dir` on 127.0.0.1 (a free port, or `port`); resolves once it listens.
export function startServer(dir = pageDir, port = 0) {
  return new Promise((resolve, reject) => {
    const child = spawn('/usr/bin/python3', [serveScript, '--quiet', '--port', String(port), dir], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    let listening = false;
    const early = (code) => reject(new Error(`serve.py exited (${code}) before listening`));
    child.on('error', reject);
    child.on('exit', early);
    child.stdout.on('data', (chunk) => {
      // Later output must not touch the listeners again: that would drop the one stop() waits on.
      if (listening) return;
      out += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (!m) return;
      listening = true;
      child.off('exit', early);
      const exited = new Promise((done) => child.on('exit', done));
      resolve({
        url: m[0],
        port: Number(m[1]),
        stop: async () => {
          child.kill('SIGTERM');
          await exited;
        },
      });
    });
  });
}

const sandboxArgs = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];

export function launchChromium() {
  return chromium.launch({ executablePath: chromiumPath, args: sandboxArgs });
}

/// A browser with a profile on disk (Chromium installs nothing from a private window).
export function launchProfile(dir, options) {
  return chromium.launchPersistentContext(dir, { executablePath: chromiumPath, args: sandboxArgs, ...options });
}

/// Collects what should never happen on a page: errors, failed requests, console errors, and console
/// warnings (ordinary engine lines go to console.debug; a warning is a real problem).
// Chromium's own note each time it copies a WebGL canvas back (screenshots, its software compositor
// under headless SwiftShader): not the page's doing.
const browserNotes = [/GPU stall due to ReadPixels/];

export function watchProblems(page, { allowWarnings = [] } = {}) {
  allowWarnings = [...allowWarnings, ...browserNotes];
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`);
  });
  page.on('console', (m) => {
    const text = m.text();
    if (m.type() === 'error' && !/^Failed to load resource/.test(text)) problems.push(`console error: ${text}`);
    if (m.type() === 'warning' && !allowWarnings.some((re) => re.test(text))) problems.push(`console warning: ${text}`);
  });
  return problems;
}

export async function state(page) {
  return page.evaluate(() => window.glyphmaze.state());
}

export async function waitForState(page, predicate, what, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const s = await page.evaluate(() => window.glyphmaze && window.glyphmaze.state());
    if (s && predicate(s)) return s;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
    await page.waitForTimeout(50);
  }
}

/// Waits until `predicate(arg)`, run in the page, resolves to a true value. For checks that are promises
/// (caches, service worker registrations): page.waitForFunction takes a returned promise itself as true.
export async function waitForAsync(page, predicate, arg, what, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await page.evaluate(predicate, arg)) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(100);
  }
}

export async function waitForNode(page, what, shown = true, timeout = 15000) {
  await page.waitForFunction(([w, sh]) => !!window.glyphmaze.find(w) === sh, [what, shown], { timeout });
  return page.evaluate((w) => window.glyphmaze.find(w), what);
}

/// Where a shown node is once it stopped moving (a dialog slides in), on frames of the page.
export async function waitForStill(page, what, timeout = 15000) {
  const deadline = Date.now() + timeout;
  let last = await waitForNode(page, what, true, timeout);
  for (;;) {
    await animationFrames(page, 3);
    const now = await page.evaluate((w) => window.glyphmaze.find(w), what);
    if (now && last && now.x === last.x && now.y === last.y) return now;
    if (Date.now() > deadline) throw new Error(`${what} kept moving`);
    last = now;
  }
}

/// The home screen with every later package in, timed from now.
export async function loadToHome(page, url, timeout = 60000) {
  const started = Date.now();
  await page.goto(url);
  const s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen', timeout);
  return { state: s, ms: Date.now() - started };
}

export async function waitForPackages(page, timeout = 60000) {
  await page.waitForFunction(() => {
    const p = window.glyphmaze.packages();
    return p.rest === 'loaded' && p.music === 'loaded';
  }, null, { timeout });
}

export async function swipe(page, points) {
  await page.mouse.move(points[0].x, points[0].y);
  await page.mouse.down();
  for (const p of points.slice(1)) await page.mouse.move(p.x, p.y, { steps: 4 });
  await page.mouse.up();
}

/// Swipes the next word of the board in play and waits until the game took it; the state then (with
/// `swiped`), or the state of a board with nothing left to swipe.
export async function swipeNextWord(page) {
  const s = await waitForState(page, (st) => !st.board || st.complete || (!st.busy && st.swipe && st.swipe.length > 0),
    'a word to swipe');
  if (!s.board || s.complete) return s;
  await swipe(page, s.swipe);
  const before = JSON.stringify(s.swipe);
  const after = await waitForState(page, (st) => st.complete || !st.board || st.busy || JSON.stringify(st.swipe) !== before,
    'the word to count');
  return { ...after, swiped: true };
}

/// Resolves after `n` animation frames of the page.
export async function animationFrames(page, n) {
  await page.evaluate((count) => new Promise((done) => {
    let left = count;
    const step = () => (--left <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

// Decodes an 8-bit RGB/RGBA non-interlaced PNG (what Chromium's screenshots are) into RGBA pixels.
export function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'screenshot bit depth');
      assert.equal(body[12], 0, 'screenshot interlace');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, 'screenshot colour type');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      row[i] = (row[i] + pred) & 255;
    }
    for (let x = 0; x < width; x++)
      for (let k = 0; k < 4; k++) out[(y * width + x) * 4 + k] = k < channels ? row[x * channels + k] : 255;
    prev = row;
  }
  return { width, height, pixels: out };
}

// A blank picture is one colour nearly everywhere; a board has tiles, letters and a background.
export function assertNotBlank(png, what) {
  const counts = new Map();
  for (let i = 0; i < png.pixels.length; i += 4) {
    const key = png.pixels.readUInt32BE(i) >>> 8;  // RGB, quantised below
    const q = key & 0xf0f0f0;
    counts.set(q, (counts.get(q) ?? 0) + 1);
  }
  const total = png.width * png.height, top = Math.max(...counts.values());
  assert.ok(counts.size >= 20, `${what}: only ${counts.size} colours`);
  assert.ok(top / total < 0.9, `${what}: one colour covers ${Math.round((100 * top) / total)}%`);
}

/// How far two pictures of the same size differ in colour (alpha left out: the frame is opaque): the
/// mean absolute difference per channel, the share of pixels whose every channel is within `tolerance`,
/// and the largest difference.
export function pictureDifference(a, b, tolerance) {
  assert.deepEqual([a.width, a.height], [b.width, b.height], 'the pictures have the same size');
  let sum = 0, within = 0, worst = 0;
  const n = a.width * a.height;
  for (let i = 0; i < n * 4; i += 4) {
    let most = 0;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs(a.pixels[i + c] - b.pixels[i + c]);
      sum += d;
      most = Math.max(most, d);
    }
    if (most <= tolerance) ++within;
    worst = Math.max(worst, most);
  }
  return { mean: sum / (3 * n), within: within / n, worst };
}

/// The same picture, with every pixel that differs by more than `tolerance` in bright red and the rest
/// dimmed: where two pictures part.
export function differenceMap(a, b, tolerance) {
  const pixels = Buffer.alloc(a.pixels.length);
  for (let i = 0; i < pixels.length; i += 4) {
    let most = 0;
    for (let c = 0; c < 3; c++) most = Math.max(most, Math.abs(a.pixels[i + c] - b.pixels[i + c]));
    const off = most > tolerance;
    pixels[i] = off ? 255 : a.pixels[i] >> 2;
    pixels[i + 1] = off ? 0 : a.pixels[i + 1] >> 2;
    pixels[i + 2] = off ? 0 : a.pixels[i + 2] >> 2;
    pixels[i + 3] = 255;
  }
  return { width: a.width, height: a.height, pixels };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

/// An RGBA picture as an 8-bit RGBA PNG (to look at what a test compared).
export function encodePng({ width, height, pixels }) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'ascii');
    let crc = 0xffffffff;
    for (const byte of Buffer.concat([head.subarray(4), body])) crc = crcTable[(crc ^ byte) & 255] ^ (crc >>> 8);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE((crc ^ 0xffffffff) >>> 0, 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const raw = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) pixels.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
