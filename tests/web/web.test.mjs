// The web build in a real browser: Debian's Chromium, headless, driven by playwright-core. Plays level 1
// with real pointer events on the tiles, then reloads and expects the progress to be kept.
//
// Run by tests/web/run, which serves build/web/ and sets GLYPHMAZE_WEB_URL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { mkdirSync, readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const url = process.env.GLYPHMAZE_WEB_URL ?? 'http://127.0.0.1:8080/';
const outDir = process.env.GLYPHMAZE_WEB_OUT ?? new URL('../../build/web-test/', import.meta.url).pathname;
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

// Decodes an 8-bit RGB/RGBA non-interlaced PNG (what Chromium's screenshots are) into RGBA pixels.
function decodePng(buf) {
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
function assertNotBlank(png, what) {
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

async function state(page) {
  return page.evaluate(() => window.glyphmaze.state());
}

async function waitForState(page, predicate, what, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const s = await page.evaluate(() => window.glyphmaze && window.glyphmaze.state());
    if (s && predicate(s)) return s;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(s)}`);
    await page.waitForTimeout(50);
  }
}

async function waitForNode(page, what, shown = true, timeout = 15000) {
  await page.waitForFunction(([w, sh]) => !!window.glyphmaze.find(w) === sh, [what, shown], { timeout });
  return page.evaluate((w) => window.glyphmaze.find(w), what);
}

async function swipe(page, points) {
  await page.mouse.move(points[0].x, points[0].y);
  await page.mouse.down();
  for (const p of points.slice(1)) await page.mouse.move(p.x, p.y, { steps: 4 });
  await page.mouse.up();
}

test('level 1 played in Chromium is kept across a reload', async (t) => {
  mkdirSync(outDir, { recursive: true });
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: chromiumPath, args });
  t.after(() => browser.close());
  const context = await browser.newContext({ viewport: { width: 450, height: 800 } });
  // Links the game opens are recorded instead of opened (with their window features).
  await context.addInitScript(() => {
    window.__opened = [];
    window.open = (...args) => {
      window.__opened.push(args);
      return null;
    };
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`);
  });
  page.on('console', (m) => {
    if (m.type() === 'error' && !/^Failed to load resource/.test(m.text())) problems.push(`console error: ${m.text()}`);
  });

  const started = Date.now();
  await page.goto(url);
  let s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen', 60000);
  const loadMs = Date.now() - started;
  assert.equal(s.level, 1, 'a fresh browser starts at level 1');

  // Sharing opens the share page in a new tab that gets no handle on the game's page.
  const share = await waitForNode(page, 'face.png');
  await page.mouse.click(share.x, share.y);
  await page.waitForFunction(() => window.__opened.length > 0, null, { timeout: 10000 });
  const [openedUrl, target, features] = (await page.evaluate(() => window.__opened))[0];
  assert.match(openedUrl, /^https:\/\/www\.facebook\.com\/sharer\/sharer\.php\?u=https/);
  assert.equal(target, '_blank');
  assert.match(features, /noopener/);

  // Escape is the Back key: from the level list back to the home screen.
  const levels = await waitForNode(page, 'level.png');
  await page.mouse.click(levels.x, levels.y);
  await waitForNode(page, 'playnow.png', false);
  await page.keyboard.press('Escape');
  s = await waitForState(page, (st) => st.playNow, 'the home screen after Back');

  await page.mouse.click(s.playNow.x, s.playNow.y);
  s = await waitForState(page, (st) => st.board && !st.busy && st.swipe && st.swipe.length > 0, 'the board');
  // The first gesture started the sound: the context runs, the music loops, effects were decoded.
  await page.waitForFunction(() => {
    const a = window.glyphmaze.audio();
    return a && a.context === 'running' && a.music && a.music.sounding && a.decoded >= 2;
  }, null, { timeout: 15000 }).catch(async () => {
    assert.fail(`audio did not start: ${JSON.stringify(await page.evaluate(() => window.glyphmaze.audio()))}`);
  });
  const board = await page.locator('#screen').screenshot({ path: `${outDir}/board.png` });
  assertNotBlank(decodePng(board), 'board screenshot');

  // Asking friends shares a capture of the screen: the page offers it as the download "screen.png".
  const ask = await waitForNode(page, 'askFriend.png');
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }), page.mouse.click(ask.x, ask.y)]);
  assert.equal(download.suggestedFilename(), 'screen.png');
  await download.saveAs(`${outDir}/screen.png`);
  const shot = decodePng(readFileSync(`${outDir}/screen.png`));
  assert.deepEqual([shot.width, shot.height], s.frame, 'the capture has the frame size');
  assertNotBlank(shot, 'screen.png');
  s = await waitForState(page, (st) => st.board && !st.busy && st.swipe && st.swipe.length > 0, 'the board again');

  const deadline = Date.now() + 90000;
  let words = 0;
  while (Date.now() < deadline) {
    s = await state(page);
    if (s.complete || !s.board) break;
    if (s.busy || !s.swipe || s.swipe.length === 0) {
      await page.waitForTimeout(50);
      continue;
    }
    await swipe(page, s.swipe);
    ++words;
    const before = JSON.stringify(s.swipe);
    await waitForState(page, (st) => st.complete || !st.board || st.busy || JSON.stringify(st.swipe) !== before, 'the word to count');
  }
  assert.ok(words > 0, 'some word was swiped');
  s = await waitForState(page, (st) => st.level === 2, 'level 2 to be stored');
  await page.waitForFunction(() => window.glyphmaze.storeSynced(), null, { timeout: 10000 });
  await page.screenshot({ path: `${outDir}/won.png` });

  await page.reload();
  s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen after the reload', 60000);
  assert.equal(s.level, 2, 'the won level is kept across the reload');
  assert.deepEqual(problems, []);
  console.log(`# page loaded to the home screen in ${loadMs} ms; level 1 solved with ${words} swipes`);
});
