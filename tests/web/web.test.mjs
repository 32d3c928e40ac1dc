// The web build in a real browser: Debian's Chromium, headless, driven by playwright-core, against the
// page's own server (hosts/web/serve.py). Plays level 1 with real pointer events on the tiles; checks
// that the page is installable, that after one visit the game plays with the server stopped and keeps
// its progress, that a new version replaces the old cache; that a phone fetches and keeps only the
// picture set its frame asks for, also offline and after an update; that Escape and the browser's Back close
// what the game closes and never end the page; that the wheel scrolls a list; that a still screen puts
// nothing on the canvas; that the frame has one pixel per device pixel; that WebGL draws every kind of
// screen as the software renderer does; that a lost WebGL context leaves the game playing and, restored,
// draws the whole frame again; that a picture too large for the GPU is drawn from a smaller copy; that the
// server sends the headers a real host should; and that a tap made before the rest of the game arrived
// waits for it.
//
// Run by tests/web/run (scripts/web --test), which sets GLYPHMAZE_WEB_DIR.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  animationFrames, assertNotBlank, decodePng, differenceMap, encodePng, launchChromium, launchProfile, loadToHome, outDir,
  pageDir, pictureDifference, startServer, state, swipeNextWord, waitForAsync, waitForNode, waitForStill,
  waitForPackages, waitForState, watchProblems,
} from './support.mjs';

mkdirSync(outDir, { recursive: true });
// A test that waits on something that never comes fails instead of holding CI (a fresh 2-core machine
// needs about a minute for the longest).
const limit = { timeout: 240000 };

// A server of the page and a browser, both gone when test `t` ends.
async function serveAndLaunch(t) {
  const server = await startServer();
  const browser = await launchChromium();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  return { server, browser };
}

// Serves, on `port`, a copy of the page whose service worker is another version (what a new build's would
// be), reloads `page` and waits until the new version's cache is the only one. With `afterPackages`, the
// new worker finishes installing only once the reloaded page has all its packages (through the old one),
// as on a slow network, where installing takes longer than the page's own loading.
async function serveNextVersion(t, page, port, { afterPackages = false } = {}) {
  const next = mkdtempSync(join(tmpdir(), 'glyphmaze-next-'));
  t.after(() => rmSync(next, { recursive: true, force: true }));
  cpSync(pageDir, next, { recursive: true });
  const old = await page.evaluate(() => window.glyphmaze.version);
  // No compressed copies of the changed worker.
  const sw = readFileSync(join(next, 'sw.js'), 'utf8');
  assert.ok(sw.includes(`'${old}'`));
  let nextSw = sw.replace(`'${old}'`, `'${old}next'`);
  if (afterPackages) {
    const hold = "self.addEventListener('message', (e) => e.data === 'install' && go());\n";
    assert.ok(nextSw.includes('.then(() => self.skipWaiting())'));
    nextSw = `let go;\nconst held = new Promise((r) => { go = r; });\n${hold}` +
      nextSw.replace('.then(() => self.skipWaiting())', '.then(() => held).then(() => self.skipWaiting())');
  }
  writeFileSync(join(next, 'sw.js'), nextSw);
  rmSync(join(next, 'sw.js.br'));
  rmSync(join(next, 'sw.js.gz'));
  const server = await startServer(next, port);
  await page.reload();
  await waitForState(page, (st) => st.running && st.playNow, 'the home screen of the new version');
  if (afterPackages) {
    await waitForPackages(page);
    await waitForAsync(page, () => navigator.serviceWorker.getRegistration().then((r) => {
      const w = r && r.installing;
      if (w) w.postMessage('install');
      return !!w;
    }), null, 'the new worker waiting to install');
  }
  await waitForAsync(page, (v) => caches.keys().then((k) => k.length === 1 && k[0] === `glyphmaze-${v}next`), old,
    'the new version\'s cache alone').catch(async (e) => {
    assert.fail(`${e.message}; caches: ${JSON.stringify(await page.evaluate(() => caches.keys()))}`);
  });
  return server;
}

test('level 1 played in Chromium is kept across a reload, also offline; a new version replaces the cache', limit, async (t) => {
  let server = await startServer();
  const profile = mkdtempSync(join(tmpdir(), 'glyphmaze-profile-'));
  const context = await launchProfile(profile, { viewport: { width: 450, height: 800 } });
  t.after(async () => {
    await context.close();
    await server.stop();
    rmSync(profile, { recursive: true, force: true });
  });
  // Links the game opens are recorded instead of opened (with their window features).
  await context.addInitScript(() => {
    window.__opened = [];
    window.open = (...args) => {
      window.__opened.push(args);
      return null;
    };
  });
  const page = context.pages()[0] ?? (await context.newPage());
  // Offline, the page's own check for a new service worker fails; Chromium says so as a warning.
  const problems = watchProblems(page, { allowWarnings: [/^Web: no offline play/] });
  const { state: home, ms: loadMs } = await loadToHome(page, server.url);
  let s = home;
  assert.equal(s.level, 1, 'a fresh browser starts at level 1');
  assert.deepEqual(s.frame, [450, 800], 'one frame pixel per device pixel');

  await t.test('sharing opens the share page in a new tab that gets no handle on the game', async () => {
    const share = await waitForNode(page, 'face.png');
    await page.mouse.click(share.x, share.y);
    await page.waitForFunction(() => window.__opened.length > 0, null, { timeout: 10000 });
    const [openedUrl, target, features] = (await page.evaluate(() => window.__opened))[0];
    assert.match(openedUrl, /^https:\/\/www\.facebook\.com\/sharer\/sharer\.php\?u=https/);
    assert.equal(target, '_blank');
    assert.match(features, /noopener/);
  });

  await t.test('Escape is the Back key: from the level list back to the home screen', async () => {
    const levels = await waitForNode(page, 'level.png');
    await page.mouse.click(levels.x, levels.y);
    await waitForNode(page, 'playnow.png', false);
    await page.keyboard.press('Escape');
    s = await waitForState(page, (st) => st.playNow, 'the home screen after Back');
  });

  let words = 0;
  await t.test('level 1 is played with the mouse; sound starts with the first gesture', async () => {
    await page.mouse.click(s.playNow.x, s.playNow.y);
    s = await waitForState(page, (st) => st.board && !st.busy && st.swipe && st.swipe.length > 0, 'the board');
    await page.waitForFunction(() => {
      const a = window.glyphmaze.audio();
      return a && a.context === 'running' && a.music && a.music.sounding && a.decoded >= 2;
    }, null, { timeout: 15000 }).catch(async () => {
      assert.fail(`audio did not start: ${JSON.stringify(await page.evaluate(() => window.glyphmaze.audio()))}`);
    });
    // A hidden tab makes no sound; shown again it sounds again.
    const visibility = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await visibility(true);
    await page.waitForFunction(() => window.glyphmaze.audio().context === 'suspended', null, { timeout: 5000 });
    await visibility(false);
    await page.waitForFunction(() => window.glyphmaze.audio().context === 'running', null, { timeout: 5000 });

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

    const deadline = Date.now() + 90000;
    while (Date.now() < deadline) {
      s = await swipeNextWord(page);
      if (s.swiped) ++words;
      if (s.complete || !s.board) break;
    }
    assert.ok(words > 0, 'some word was swiped');
    s = await waitForState(page, (st) => st.level === 2, 'level 2 to be stored');
    await page.waitForFunction(() => window.glyphmaze.storeSynced(), null, { timeout: 10000 });
    await page.screenshot({ path: `${outDir}/won.png` });
  });

  await t.test('the page is installable and its service worker keeps this version', async () => {
    await waitForPackages(page);
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 30000 });
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium finds the page installable');
    const version = await page.evaluate(() => window.glyphmaze.version);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`glyphmaze-${version}`]);
  });

  await t.test('with the server stopped a reload plays on and keeps the progress', async () => {
    await server.stop();
    await page.reload();
    s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen offline', 60000);
    assert.equal(s.level, 2, 'the won level is kept');
    await waitForPackages(page);
    await page.mouse.click(s.playNow.x, s.playNow.y);
    await waitForState(page, (st) => st.board, 'the board of level 2');
    s = await swipeNextWord(page);
    assert.ok(s.swiped && s.board, 'a word of level 2 was found offline');
    await page.screenshot({ path: `${outDir}/offline.png` });
  });

  await t.test('a word found right before a reload is kept (offline; the sync waits for idle time)', async () => {
    // The store's sync runs after the frame: a reload at once must still find the word, through the
    // page's flush when it goes away.
    s = await waitForState(page, (st) => st.board && st.wordsStored > 0, 'the found word in the store');
    const stored = s.wordsStored;
    await page.reload();
    s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen after the reload', 60000);
    assert.equal(s.level, 2);
    await waitForPackages(page);
    await page.mouse.click(s.playNow.x, s.playNow.y);
    s = await waitForState(page, (st) => st.board && !st.busy, 'the board of level 2 again');
    assert.equal(s.wordsStored, stored, 'the word found before the reload is still found');
    s = await swipeNextWord(page);
    assert.ok(s.swiped, 'the level plays on');
    // The word counts once its tiles land: then it is stored, or it won the level.
    await waitForState(page, (st) => st.level > 2 || st.wordsStored > stored, 'the second word counted');
    await page.waitForFunction(() => window.glyphmaze.storeSynced(), null, { timeout: 10000 });
  });

  await t.test('a new version takes over and leaves only its own cache', async () => {
    const before = (await state(page)).level;
    server = await serveNextVersion(t, page, server.port);
    s = await state(page);
    assert.equal(s.level, before, 'the progress outlives the update');
  });

  assert.deepEqual(problems, []);
  console.log(`# page loaded to the home screen in ${loadMs} ms; level 1 solved with ${words} swipes`);
});

test('at three device pixels a phone keeps its 2x pictures for offline play, and only those, also after an update', limit, async (t) => {
  let server = await startServer();
  const profile = mkdtempSync(join(tmpdir(), 'glyphmaze-profile-'));
  const context = await launchProfile(profile, { viewport: { width: 390, height: 693 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  t.after(async () => {
    await context.close();
    await server.stop();
    rmSync(profile, { recursive: true, force: true });
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = watchProblems(page, { allowWarnings: [/^Web: no offline play/] });
  await loadToHome(page, server.url);
  await waitForPackages(page);
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 30000 });
  // The set came before the worker: the page has it kept.
  const kept = () => page.evaluate(() => caches.keys().then((keys) => caches.open(keys[0]))
    .then((c) => c.keys()).then((rs) => rs.map((r) => new URL(r.url).pathname.split('/').pop())));
  await waitForAsync(page, () => caches.keys().then((keys) => keys.length === 1 && caches.open(keys[0]))
    .then((c) => c && c.keys()).then((rs) => !!rs && rs.some((r) => /\/set2\.[0-9a-f]+\.data$/.test(r.url))),
  null, 'the 2x set kept');
  assert.ok(!(await kept()).some((n) => /^set3\./.test(n)), 'the 3x set is neither fetched nor kept');

  // A new version takes over with the set the old one kept: the old cache goes, the set stays.
  await server.stop();
  server = await serveNextVersion(t, page, server.port, { afterPackages: true });
  const names = await kept();
  assert.ok(names.some((n) => /^set2\.[0-9a-f]+\.data$/.test(n)), `the 2x set is kept by the new version: ${names}`);

  await server.stop();
  await page.reload();
  let s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen offline', 60000);
  await waitForPackages(page);
  s = await waitForState(page, (st) => st.pictureSet === 2, 'the 2x pictures offline');
  await page.mouse.click(s.playNow.x, s.playNow.y);
  await waitForState(page, (st) => st.board, 'the board');
  s = await swipeNextWord(page);
  assert.ok(s.swiped && s.board, 'a word was found offline');
  await page.screenshot({ path: `${outDir}/offline-dpr3.png` });
  assert.deepEqual(problems, []);
});

test('Escape and the browser Back close what the game closes and never end the page', limit, async (t) => {
  const { server, browser } = await serveAndLaunch(t);
  const page = await browser.newPage({ viewport: { width: 450, height: 800 } });
  const problems = watchProblems(page);
  await page.goto('about:blank');
  let { state: s } = await loadToHome(page, server.url);
  await waitForPackages(page);
  const backs = () => page.evaluate(() => window.glyphmaze.backs());
  const waitForBacks = (n) => page.waitForFunction((k) => window.glyphmaze.backs().length >= k, n, { timeout: 10000 });
  // Browsers keep history entries of a page only after the user touched it.
  const logo = await waitForNode(page, 'logo.png');
  await page.mouse.click(logo.x, logo.y);

  await t.test('Escape on the bare home screen leaves the game running', async () => {
    await page.keyboard.press('Escape');
    await waitForBacks(1);
    assert.deepEqual((await backs())[0], { ended: true, fromHistory: false });
    s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen still there');
  });

  await t.test('the wheel scrolls the level list; Back returns home', async () => {
    const levels = await waitForNode(page, 'level.png');
    await page.mouse.click(levels.x, levels.y);
    await waitForNode(page, 'playnow.png', false);
    const item = 'Chapter 1';
    const before = await waitForNode(page, item);
    await page.mouse.move(225, 500);
    await page.mouse.wheel(0, 150);
    await page.waitForFunction(([w, y]) => {
      const p = window.glyphmaze.find(w);
      return !p || p.y < y - 20;
    }, [item, before.y], { timeout: 10000 });
    await page.goBack();
    await waitForBacks(2);
    assert.deepEqual((await backs())[1], { ended: false, fromHistory: true });
    s = await waitForState(page, (st) => st.playNow, 'the home screen after the browser Back');
    assert.deepEqual(await page.evaluate(() => history.state), { glyphmaze: 'top' }, 'the page keeps its entry');
  });

  await t.test('Back on the board shows the pause dialog', async () => {
    await page.mouse.click(s.playNow.x, s.playNow.y);
    await waitForState(page, (st) => st.board && !st.busy, 'the board');
    await page.goBack();
    await waitForNode(page, 'Resume');
    await page.screenshot({ path: `${outDir}/pause.png` });
  });

  await t.test('Escape closes the pause dialog', async () => {
    await page.keyboard.press('Escape');
    await waitForNode(page, 'Resume', false, 5000);
  });

  await t.test('the browser Back on the bare home screen keeps the page, and the next Back leaves it', async () => {
    // Back on the board opens the pause dialog again; its home button leads to the bare home screen.
    await page.keyboard.press('Escape');
    await waitForNode(page, 'Resume');
    const home = await waitForStill(page, 'hm_1.png');
    await page.mouse.click(home.x, home.y);
    s = await waitForState(page, (st) => st.playNow && !st.board, 'the home screen');
    const count = (await backs()).length;
    await page.goBack();
    await waitForBacks(count + 1);
    assert.deepEqual((await backs())[count], { ended: true, fromHistory: true });
    s = await waitForState(page, (st) => st.running && st.playNow, 'the home screen still running');
    // Not frozen: the game still answers a tap.
    const levels = await waitForNode(page, 'level.png');
    await page.mouse.click(levels.x, levels.y);
    await waitForNode(page, 'playnow.png', false);
    await page.keyboard.press('Escape');
    await waitForNode(page, 'playnow.png');
    // The tap put the page's entry back; two Backs (one for the game, one with nothing left) leave it.
    await page.goBack();
    await waitForBacks(count + 3);
    await page.goBack();
    await page.waitForURL('about:blank', { timeout: 10000 });
  });

  assert.deepEqual(problems, []);
});

test('a tap on Play before the rest of the game arrives waits for it, then plays', limit, async (t) => {
  const { server, browser } = await serveAndLaunch(t);
  const page = await browser.newPage({ viewport: { width: 450, height: 800 } });
  const problems = watchProblems(page);
  // The rest package (the whole level file, the sheets the home screen does not show) is held back
  // until the tap has been made.
  let release;
  const held = new Promise((done) => (release = done));
  await page.route(/\/rest\.[0-9a-f]+\.data$/, async (route) => {
    await held;
    await route.continue();
  });
  const { state: home } = await loadToHome(page, server.url);
  await page.mouse.click(home.playNow.x, home.playNow.y);
  await animationFrames(page, 30);
  assert.ok(await page.locator('#wait').isVisible(), 'the page says it is still loading');
  let s = await state(page);
  assert.ok(s.playNow && !s.board, 'the tap waits on the home screen');
  release();
  s = await waitForState(page, (st) => st.board && !st.busy, 'the board once the rest arrived');
  assert.ok(!(await page.locator('#wait').isVisible()), 'the loading note is gone');
  assert.equal(await page.evaluate(() => FS.readFile('/res/_glyphmaze2.txt', { encoding: 'utf8' }).length),
    readFileSync(new URL('../../content/levels/_glyphmaze2.txt', import.meta.url)).length, 'the whole level file is in place');
  s = await swipeNextWord(page);
  assert.ok(s.swiped, 'a word of level 1 was found');
  assert.deepEqual(problems, []);
});

// Waits (on frames, not time) for the screen to settle, 30 frames in a row without a present, then checks
// that 120 more present nothing; the count of presents then.
async function assertStillPresentsNothing(page, what) {
  const deadline = Date.now() + 30000;
  let quiet = 0;
  while (quiet < 30) {
    assert.ok(Date.now() < deadline, `${what} never settled`);
    const before = await page.evaluate(() => window.glyphmaze.presents());
    await animationFrames(page, 10);
    quiet = (await page.evaluate(() => window.glyphmaze.presents())) === before ? quiet + 10 : 0;
  }
  const before = await page.evaluate(() => window.glyphmaze.presents());
  await animationFrames(page, 120);
  assert.equal(await page.evaluate(() => window.glyphmaze.presents()), before, `${what}, still, presents nothing`);
  return before;
}

test('a still screen presents nothing, and the frame has every device pixel', limit, async (t) => {
  const { server, browser } = await serveAndLaunch(t);

  for (const [query, renderer] of [['', 'WebGL'], ['?renderer=software', 'software']]) await t.test(`nothing moves on the home screen: no frame reaches the canvas (${renderer})`, async () => {
    const page = await browser.newPage({ viewport: { width: 450, height: 800 } });
    await loadToHome(page, server.url + query);
    await waitForPackages(page);
    const before = await assertStillPresentsNothing(page, 'the home screen');
    // A change is presented at once.
    const settings = await waitForNode(page, 'settings.png');
    await page.mouse.click(settings.x, settings.y);
    await page.waitForFunction((n) => window.glyphmaze.presents() > n, before, { timeout: 5000 });
    await page.close();
  });

  // A phone at three device pixels per CSS pixel, one whose frame would pass the width cap, one at two and
  // a window at one. The game starts with the 1x pictures and then takes the set the frame's scale asks
  // for, fetching no other.
  const phones = [
    { viewport: { width: 390, height: 693 }, scale: 3, frame: [1170, 2079], set: 2, shot: 'phone-dpr3.png' },
    { viewport: { width: 600, height: 1066 }, scale: 3, frame: [1440, 2558], set: 2, shot: 'wide-dpr3.png' },
    { viewport: { width: 390, height: 844 }, scale: 2, frame: [780, 1688], set: 2, shot: 'phone-dpr2.png' },
    { viewport: { width: 450, height: 800 }, scale: 1, frame: [450, 800], set: 1, shot: 'window-dpr1.png' },
  ];
  for (const phone of phones) {
    const name = `${phone.viewport.width}x${phone.viewport.height} at ${phone.scale}x draws a ${phone.frame.join('x')} frame`;
    await t.test(`${name} with the ${phone.set}x pictures, fetching no other set`, async () => {
      const context = await browser.newContext({ viewport: phone.viewport, deviceScaleFactor: phone.scale, hasTouch: true, isMobile: true });
      const page = await context.newPage();
      const sets = [];
      page.on('request', (r) => {
        const m = /\/set(\d)\.[0-9a-f]+\.(data|js)$/.exec(new URL(r.url()).pathname);
        if (m) sets.push(Number(m[1]));
      });
      const { state: first } = await loadToHome(page, server.url);
      assert.deepEqual(first.frame, phone.frame);
      assert.equal(first.pictureSet, 1, 'the home screen comes with the 1x pictures');
      assert.equal(first.wantedSet, phone.set);
      await waitForPackages(page);
      const s = await waitForState(page, (st) => st.pictureSet === phone.set, `the ${phone.set}x pictures`);
      assert.deepEqual([...new Set(sets)], phone.set > 1 ? [phone.set] : [], 'only the set in use is fetched');
      if (phone.set > 1) assert.ok(s.magnification > 0 && s.magnification <= 1.3, `magnification ${s.magnification}`);
      await animationFrames(page, 2);
      await page.screenshot({ path: `${outDir}/${phone.shot}` });
      await context.close();
    });
  }
});

// What WebGL put on the canvas against the software renderer's frame of the same scene: the bilinear
// filters round differently (up to 3 levels here, on edges and gradients), so nearly every pixel must be within
// kTolerance and the mean small. A missing clip, a wrong blend, a flipped frame or a sheet frame
// bleeding into its neighbour moves thousands of pixels far past it.
const kTolerance = 8, kWithin = 0.9999, kMean = 0.6;

// Freezes the game, and compares what WebGL put on the canvas with the software renderer's frame of the
// same scene (build/web-test/gl-NAME.png, software-NAME.png, difference-NAME.png).
async function compareWithSoftware(page, name) {
  await animationFrames(page, 3);
  await page.evaluate(() => window.glyphmaze.freeze(true));
  await animationFrames(page, 2);
  const gl = decodePng(await page.locator('#screen').screenshot({ path: `${outDir}/gl-${name}.png` }));
  const url = await page.evaluate(() => window.glyphmaze.softwareFrame());
  await page.evaluate(() => window.glyphmaze.freeze(false));
  const software = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
  writeFileSync(`${outDir}/software-${name}.png`, software);
  const sw = decodePng(software);
  writeFileSync(`${outDir}/difference-${name}.png`, encodePng(differenceMap(gl, sw, kTolerance)));
  const d = pictureDifference(gl, sw, kTolerance);
  console.log(`${name}: ${JSON.stringify(d)}`);
  assert.ok(d.within >= kWithin && d.mean <= kMean, `${name} drawn by WebGL differs: ${JSON.stringify(d)}`);
}

test('WebGL draws where the browser has it, and draws every kind of screen as the software renderer does', limit, async (t) => {
  const { server, browser } = await serveAndLaunch(t);

  await t.test('the page draws with WebGL 2, and in software when its address asks', async () => {
    for (const [query, renderer] of [['', 'webgl'], ['?renderer=software', 'software']]) {
      const page = await browser.newPage({ viewport: { width: 450, height: 800 } });
      const problems = watchProblems(page);
      const { state: s } = await loadToHome(page, server.url + query);
      assert.equal(s.renderer, renderer, query || 'no query');
      // A canvas holds one kind of context: asking for WebGL 2 again gives the page's own, or nothing.
      assert.equal(await page.evaluate(() => !!document.getElementById('screen').getContext('webgl2')), renderer === 'webgl');
      assert.deepEqual(problems, []);
      await page.close();
    }
  });

  const page = await browser.newPage({ viewport: { width: 450, height: 800 } });
  const problems = watchProblems(page);
  let { state: s } = await loadToHome(page, server.url);
  await waitForPackages(page);
  assert.equal(s.renderer, 'webgl');
  const compare = (name) => compareWithSoftware(page, name);

  await t.test('the home screen', async () => {
    await waitForStill(page, 'playnow.png');
    await compare('home');
  });

  await t.test('the chapter list, scrolled so its clip cuts chapters', async () => {
    const levels = await waitForNode(page, 'level.png');
    await page.mouse.click(levels.x, levels.y);
    await waitForStill(page, 'Chapter 1');
    await page.mouse.move(225, 500);
    await page.mouse.wheel(0, 130);
    await animationFrames(page, 30);
    await waitForStill(page, 'Chapter 2');
    await compare('chapters');
    await page.keyboard.press('Escape');
    s = await waitForState(page, (st) => st.playNow, 'the home screen');
  });

  await t.test('tiles falling into the board, cut by its rounded frame', async () => {
    await page.mouse.click(s.playNow.x, s.playNow.y);
    await waitForState(page, (st) => st.board && st.busy, 'the tiles falling', 15000);
    await compare('falling');
  });

  await t.test('a board with a finger half-way along a word', async () => {
    s = await waitForState(page, (st) => st.board && !st.busy && st.swipe && st.swipe.length > 1, 'the board');
    await animationFrames(page, 60);
    const path = s.swipe;
    await page.mouse.move(path[0].x, path[0].y);
    await page.mouse.down();
    await page.mouse.move((path[0].x + path[1].x) / 2, (path[0].y + path[1].y) / 2, { steps: 4 });
    await compare('swipe');
    await page.mouse.move(path[0].x, path[0].y, { steps: 4 });
    await page.mouse.up();
  });

  await t.test('the pause dialog over the board', async () => {
    // The first Escape may only clear the letter the finger left selected.
    for (let i = 0; i < 3 && !(await page.evaluate(() => window.glyphmaze.find('Resume'))); i++) {
      await page.keyboard.press('Escape');
      await animationFrames(page, 20);
    }
    await waitForStill(page, 'Resume');
    await compare('pause');
    await page.keyboard.press('Escape');
    await waitForNode(page, 'Resume', false, 5000);
  });

  await t.test('the outcome screen', async () => {
    for (let guard = 0; guard < 100; guard++) {
      s = await swipeNextWord(page);
      if (s.complete || !s.board) break;
    }
    await waitForState(page, (st) => st.tapToContinue, 'the outcome screen', 60000);
    await animationFrames(page, 60);
    await compare('outcome');
  });

  assert.deepEqual(problems, []);
});

test('a lost WebGL context: the game plays on without drawing, and draws the whole frame once it is back', limit, async (t) => {
  const { server, browser } = await serveAndLaunch(t);
  const page = await browser.newPage({ viewport: { width: 450, height: 800 } });
  const problems = watchProblems(page);
  let { state: s } = await loadToHome(page, server.url);
  await waitForPackages(page);
  assert.equal(s.renderer, 'webgl');
  await page.mouse.click(s.playNow.x, s.playNow.y);
  s = await waitForState(page, (st) => st.board && !st.busy && st.swipe && st.swipe.length > 1, 'the board');
  // A lost context gives no extension: kept from before.
  await page.evaluate(() => {
    window.loseContext = document.getElementById('screen').getContext('webgl2').getExtension('WEBGL_lose_context');
  });

  let presents;
  await t.test('lost mid-play, the game plays on and puts nothing on the canvas', async () => {
    await page.evaluate(() => window.loseContext.loseContext());
    await waitForState(page, (st) => st.contextLost, 'the game to hear of the loss', 5000);
    presents = await page.evaluate(() => window.glyphmaze.presents());
    const before = JSON.stringify(s.swipe);
    const after = await swipeNextWord(page);
    assert.ok(after.swiped, 'a word is swiped while nothing draws');
    s = await waitForState(page, (st) => st.complete || (!st.busy && JSON.stringify(st.swipe) !== before), 'the word to count');
    await animationFrames(page, 30);
    assert.equal(await page.evaluate(() => window.glyphmaze.presents()), presents, 'nothing reaches a lost canvas');
    assert.ok((await state(page)).contextLost);
  });

  await t.test('restored, the next frame is drawn whole, as the software renderer draws it', async () => {
    await page.evaluate(() => window.loseContext.restoreContext());
    await waitForState(page, (st) => !st.contextLost, 'the context to come back', 5000);
    await page.waitForFunction((n) => window.glyphmaze.presents() > n, presents, { timeout: 5000 });
    s = await waitForState(page, (st) => st.board && !st.busy, 'the board at rest');
    await animationFrames(page, 60);
    await compareWithSoftware(page, 'restored');
  });

  await t.test('afterwards a still screen still presents nothing; lost and restored, it is drawn again once', async () => {
    // The word swiped while nothing drew finished level 1; the next board, at rest, is a still screen.
    s = await waitForState(page, (st) => st.tapToContinue, 'the outcome screen', 15000);
    await page.mouse.click(s.tapToContinue.x, s.tapToContinue.y);
    await waitForState(page, (st) => st.board && !st.busy && !st.complete, 'the next board', 15000);
    const before = await assertStillPresentsNothing(page, 'the next board');
    await page.evaluate(() => window.loseContext.loseContext());
    await waitForState(page, (st) => st.contextLost, 'the game to hear of the loss', 5000);
    await page.evaluate(() => window.loseContext.restoreContext());
    await waitForState(page, (st) => !st.contextLost, 'the context to come back', 5000);
    await page.waitForFunction((n) => window.glyphmaze.presents() > n, before, { timeout: 5000 });
    await compareWithSoftware(page, 'restored-still');
    await assertStillPresentsNothing(page, 'the board drawn again');
  });

  assert.deepEqual(problems, []);
});

test('a picture larger than the GPU takes is drawn from a smaller copy, logged once', limit, async (t) => {
  const { server, browser } = await serveAndLaunch(t);
  const page = await browser.newPage({ viewport: { width: 450, height: 800 } });
  // A GPU that takes 1024 texels a side (MAX_TEXTURE_SIZE): the 1x set's background (960 x 1760) and
  // word sheet (2048 x 1024) are past it.
  await page.addInitScript(() => {
    const get = WebGL2RenderingContext.prototype.getParameter;
    WebGL2RenderingContext.prototype.getParameter = function (p) {
      return p === 0x0d33 ? 1024 : get.call(this, p);
    };
  });
  const problems = watchProblems(page);
  const lines = [];
  page.on('console', (m) => {
    if (/larger than this GPU takes/.test(m.text())) lines.push(m.text());
  });
  const { state: s } = await loadToHome(page, server.url);
  await waitForPackages(page);
  assert.equal(s.renderer, 'webgl');
  await page.mouse.click(s.playNow.x, s.playNow.y);
  await waitForState(page, (st) => st.board && !st.busy, 'the board');
  await animationFrames(page, 60);
  // Minified onto the frame anyway, the halved pictures come out nearly as the software renderer draws
  // them; a picture left out would leave a black third.
  await compareWithSoftware(page, 'small-gpu');
  assert.ok(lines.length > 0, 'a picture past the limit is named');
  assert.equal(new Set(lines).size, lines.length, `one line a picture: ${lines}`);
  assert.deepEqual(problems, []);
});

test('on a small page the minified pictures come from the GPU\'s mip levels, as the software draws them from half levels', limit, async (t) => {
  const { server, browser } = await serveAndLaunch(t);
  // 0.25 pixels a design point or less: the 1x pictures are drawn at a quarter of their texels or
  // smaller (two and more halvings), each from a sheet padded on the GPU to keep its levels aligned.
  const page = await browser.newPage({ viewport: { width: 170, height: 302 } });
  const problems = watchProblems(page);
  const { state: s } = await loadToHome(page, server.url);
  await waitForPackages(page);
  assert.equal(s.renderer, 'webgl');
  await waitForStill(page, 'playnow.png');
  await compareWithSoftware(page, 'small-page-home');
  await page.mouse.click(s.playNow.x, s.playNow.y);
  await waitForState(page, (st) => st.board && !st.busy, 'the board');
  await animationFrames(page, 60);
  await compareWithSoftware(page, 'small-page-board');
  assert.deepEqual(problems, []);
});

test('the page\'s server sends what a real host should', limit, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const { get } = await import('node:http');
  const request = (path, headers = {}) => new Promise((resolve, reject) => {
    get(new URL(path, server.url), { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
  const index = await request('/');
  assert.equal(index.status, 200);
  assert.equal(index.headers['cache-control'], 'no-cache');
  const wasmName = /"glyphmaze\.wasm": \{"size": \d+, "url": "([^"]+)"/.exec(index.body.toString())?.[1];
  assert.ok(wasmName, 'the page names its hashed program');
  const cases = [
    { path: `/${wasmName}`, accept: 'gzip, br', encoding: 'br', type: 'application/wasm', cache: /immutable/ },
    { path: `/${wasmName}`, accept: 'gzip', encoding: 'gzip', type: 'application/wasm', cache: /immutable/ },
    { path: `/${wasmName}`, accept: 'br;q=0, gzip;q=0', encoding: undefined, type: 'application/wasm', cache: /immutable/ },
    { path: '/sw.js', accept: 'br', encoding: 'br', type: /javascript/, cache: /^no-cache$/ },
  ];
  for (const c of cases) {
    const r = await request(c.path, { 'accept-encoding': c.accept });
    assert.equal(r.status, 200, c.path);
    assert.equal(r.headers['content-encoding'], c.encoding, `${c.path} for "${c.accept}"`);
    assert.match(r.headers['content-type'], c.type instanceof RegExp ? c.type : new RegExp(`^${c.type}`));
    assert.match(r.headers['cache-control'], c.cache);
    assert.equal(r.headers.vary, 'Accept-Encoding');
    if (!c.encoding) assert.deepEqual(r.body.subarray(0, 4), Buffer.from([0, 0x61, 0x73, 0x6d]), 'the wasm itself');
  }
  for (const path of ['/../serve.py', '/missing.js', '/.hidden', '/licenses/']) {
    assert.equal((await request(path)).status, 404, path);
  }
});
