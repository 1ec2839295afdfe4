#!/usr/bin/env node
// The game's page in Debian's headless Chromium as a phone (touch, portrait viewports), driven by
// playwright-core:
//   node tests/web/browser_test.js SITE_DIR OUT_DIR
// Serves SITE_DIR on 127.0.0.1 (tools/web_serve.py), then at 360x640 and 390x844: boots to the menu, taps
// play and a character, steers by a touch drag and checks the steered character goes the drag's way,
// checks the HUD's colours where they belong in screenshots of the menu and of play (kept in OUT_DIR), and
// hides the page to see the game clock stop. At 390x844 the autoplay then plays a level in the page: the
// beam kills, the level pays, and a reload finds the money and level kept in IndexedDB. Measured figures
// go to OUT_DIR/figures.json. Exit 0 when every check holds; each failure is printed with what was seen.
'use strict';
const path = require('path');
const fs = require('fs');
const { spawn } = require('child_process');
const { chromium } = require('playwright-core');

const [siteDir, outDir] = process.argv.slice(2);
if (!siteDir || !outDir) {
  console.error('usage: browser_test.js SITE_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const root = path.resolve(__dirname, '..', '..');
let failures = 0;
const figures = {};

function check(ok, what, seen) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${seen === undefined ? '' : ': ' + seen}`);
  if (!ok) failures++;
  return ok;
}

// Debian's chromium, wherever PATH has it (CHROMIUM overrides).
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  return null;
}

function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'tools/web_serve.py'), '--port', '0', siteDir],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (d) => {
      const m = /at (http:\/\/[^ ]+)/.exec(String(d));
      if (m) resolve({ server, url: m[1] });
    });
    server.on('exit', (code) => reject(new Error('web_serve.py exited with ' + code)));
  });
}

async function query(page, question) {
  const text = await page.evaluate((q) => (self.Module && Module.calledRun && Module._beamduo_query)
    ? Module.ccall('beamduo_query', 'string', ['string'], [q]) : '{}', question);
  return JSON.parse(text);
}

// Polls the state until `pred` holds (real time; the page runs on its own clock). The last state, or null.
async function until(page, pred, seconds) {
  const end = Date.now() + seconds * 1000;
  let s = null;
  while (Date.now() < end) {
    s = await query(page, 'state');
    if (s.state && pred(s)) return s;
    await page.waitForTimeout(50);
  }
  return null;
}

// The main menu is up: the game's loading screen has gone.
const menuShown = (s) => s.state === 'MENU' && s.screens.MainMenu && !s.screens.Loading;

// The canvas's top left in the page, so game answers (canvas pixels) become touch points.
async function canvasOrigin(page) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x, y: box.y, w: box.width, h: box.height };
}

async function tapWidget(page, name) {
  const at = await query(page, 'where ' + name);
  if (!check(at.x !== undefined, `${name} is on the screen`, at.error)) return false;
  const o = await canvasOrigin(page);
  await page.touchscreen.tap(o.x + at.x, o.y + at.y);
  return true;
}

// A touch held and dragged by (dx, dy) page pixels, then held there for `holdMs`.
async function drag(cdp, from, dx, dy, holdMs, page) {
  const point = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from.x, from.y) });
  for (let i = 1; i <= 8; i++) {
    await cdp.send('Input.dispatchTouchEvent',
      { type: 'touchMove', touchPoints: point(from.x + dx * i / 8, from.y + dy * i / 8) });
    await page.waitForTimeout(16);
  }
  await page.waitForTimeout(holdMs);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The share of a region's pixels near a colour, read from a screenshot by the browser's own decoder.
async function colourShare(page, png, rect, rgb, tolerance = 40) {
  return page.evaluate(async ({ b64, rect, rgb, tolerance }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(rect.x, rect.y, rect.w, rect.h).data;
    let near = 0;
    for (let i = 0; i < d.length; i += 4)
      if (Math.abs(d[i] - rgb[0]) + Math.abs(d[i + 1] - rgb[1]) + Math.abs(d[i + 2] - rgb[2]) <= tolerance) near++;
    return near / (d.length / 4);
  }, { b64: png.toString('base64'), rect, rgb, tolerance });
}

const kTeal = [46, 196, 182];    // the play button
const kCoin = [255, 210, 63];    // the coin on the money plate
const kHeart = [239, 71, 111];   // a life in the HUD

// Where the steered character stands on the board (x, z).
function steered(s) {
  const c = (s.characters || []).find((x) => x && x.steered);
  return c ? { x: c.position[0], z: c.position[2] } : null;
}

async function phone(browser, url, width, height, full) {
  const tag = `${width}x${height}`;
  console.log(`== ${tag}`);
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true,
    deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });

  const t0 = Date.now();
  await page.goto(url);
  const first = await until(page, (x) => x.realTime > 0, 30);
  figures[`loadToFirstFrameMs_${tag}`] = Date.now() - t0;
  let s = await until(page, menuShown, 30);
  if (!check(first && s, `${tag}: the page boots to the menu`, errors.join('; '))) return context.close();
  figures[`loadToMenuMs_${tag}`] = Date.now() - t0;
  figures[`loadingScreenS_${tag}`] = s.realTime;
  const cover = await page.locator('#cover').isVisible();
  check(!cover, `${tag}: the loading bar is gone once the menu shows`);
  await page.waitForTimeout(600);  // the menu's entrance
  const menuPng = await page.screenshot({ path: path.join(outDir, `menu_${tag}.png`) });
  const o = await canvasOrigin(page);
  const play = await query(page, 'where UIMenu.play');
  if (play.x !== undefined) {
    const around = { x: Math.round(play.x - 40), y: Math.round(play.y - 15), w: 80, h: 30 };
    check(await colourShare(page, menuPng, around, kTeal) > 0.3, `${tag}: the play button is teal where it stands`);
    const top = { x: 0, y: 0, w: Math.round(o.w), h: Math.round(o.h * 0.3) };
    check(await colourShare(page, menuPng, top, kTeal) < 0.02, `${tag}: and nowhere near the top`);
  }
  const plate = { x: 0, y: 0, w: Math.round(o.w * 0.45), h: Math.round(o.h * 0.1) };
  check(await colourShare(page, menuPng, plate, kCoin, 60) > 0.02, `${tag}: the coin shows at the top left`);

  // Play, then the boy, then the character screen's play.
  await tapWidget(page, 'UIMenu.play');
  s = await until(page, (x) => x.state === 'CHOOSECHARACTER', 15);
  check(s !== null, `${tag}: a tap on play opens the character choice`);
  // Browsers hold sound back until the page is touched; the first tap lets it run.
  const audio = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none');
  check(audio === 'running', `${tag}: the first touch starts the sound`, audio);
  await page.waitForTimeout(600);
  const boy = await query(page, 'where boy');
  if (check(boy.x !== undefined, `${tag}: the boy stands on the screen`, boy.error))
    await page.touchscreen.tap(o.x + boy.x, o.y + boy.y);
  await page.waitForTimeout(300);
  await tapWidget(page, 'UIChooseCharacter.play');
  s = await until(page, (x) => x.state === 'INGAME', 15);
  if (!check(s !== null, `${tag}: taps on a character and play start a level`)) return context.close();
  check(s.player === 'PLAYER_1', `${tag}: the boy is the one steered`, s.player);

  // A drag steers the way of the drag: screen right and up, as the camera sees the board.
  await page.waitForTimeout(1000);
  const cdp = await context.newCDPSession(page);
  const yaw = s.camera.euler[1] * Math.PI / 180;
  const right = { x: Math.cos(yaw), z: -Math.sin(yaw) }, up = { x: Math.sin(yaw), z: Math.cos(yaw) };
  const from = { x: o.x + o.w / 2, y: o.y + o.h * 0.75 };
  for (const [name, dx, dy, axis] of [['right', 60, 0, right], ['up', 0, -60, up], ['left', -60, 0,
    { x: -right.x, z: -right.z }]]) {
    const a = steered(await query(page, 'state'));
    await drag(cdp, from, dx, dy, 500, page);
    const b = steered(await query(page, 'state'));
    const d = { x: b.x - a.x, z: b.z - a.z }, len = Math.hypot(d.x, d.z);
    const along = len > 0 ? (d.x * axis.x + d.z * axis.z) / len : 0;
    check(len > 0.5 && along > 0.8, `${tag}: a drag ${name} moves the steered character ${name}`,
      `moved ${len.toFixed(2)} m, ${along.toFixed(2)} along the drag`);
  }
  await page.waitForTimeout(300);
  const playPng = await page.screenshot({ path: path.join(outDir, `play_${tag}.png`) });
  s = await query(page, 'state');
  const hudTop = { x: 0, y: 0, w: Math.round(o.w), h: Math.round(o.h * 0.12) };
  check(await colourShare(page, playPng, hudTop, kHeart, 60) > 0.005, `${tag}: the lives show at the top in play`,
    `${s.hud && s.hud.hearts} hearts`);
  const lowHalf = { x: 0, y: Math.round(o.h * 0.5), w: Math.round(o.w), h: Math.round(o.h * 0.5) };
  check(await colourShare(page, playPng, lowHalf, kHeart, 30) < 0.01, `${tag}: and not over the board`);
  // The board itself is drawn: the middle of the screen is not the clear colour's black.
  const middle = { x: Math.round(o.w * 0.2), y: Math.round(o.h * 0.3), w: Math.round(o.w * 0.6), h: Math.round(o.h * 0.2) };
  const dark = await colourShare(page, playPng, middle, [0, 0, 0], 30);
  check(dark < 0.2, `${tag}: the board shows under the HUD`, `${(100 * dark).toFixed(0)} % of the middle black`);

  // A hidden page stops the game clock; shown again, it runs on. Both clocks are read: the game's own (scaled)
  // time, and the unscaled one, since a grab's slow motion can all but stop the scaled clock on its own.
  const clocks = async () => { const st = await query(page, 'state'); return [st.gameTime, st.realTime]; };
  const [before] = await clocks();
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForTimeout(100);
  const [hidden0, real0] = await clocks();
  await page.waitForTimeout(1000);
  const [hidden1, real1] = await clocks();
  check(hidden1 === hidden0 && real1 === real0 && hidden0 - before < 0.3,
    `${tag}: the game clock stops while the page is hidden`,
    `${before.toFixed(3)} -> ${hidden0.toFixed(3)} -> ${hidden1.toFixed(3)} s (unscaled ${real0.toFixed(3)} -> ${real1.toFixed(3)} s)`);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForTimeout(500);
  const [shown, realShown] = await clocks();
  check(realShown > real1 + 0.2, `${tag}: and runs on once shown`,
    `${hidden1.toFixed(3)} -> ${shown.toFixed(3)} s (unscaled ${real1.toFixed(3)} -> ${realShown.toFixed(3)} s)`);
  check(errors.length === 0, `${tag}: no errors on the page`, errors.join('; '));
  if (full) await levelPaysAndIsKept(context, url, tag);
  await context.close();
}

// The autoplay plays level 1 in the page with the saved store: a beam kill, the pay, and a reload that
// finds the money and the level kept. Frame times and rates at the busiest moment are measured meanwhile.
async function levelPaysAndIsKept(context, url, tag) {
  const page = await context.newPage();
  await page.addInitScript(() => {
    // The browser's vibration call, counted.
    self.beamduoVibrations = 0;
    navigator.vibrate = () => { self.beamduoVibrations++; return true; };
    // Each animation frame's own time (the game's step and draw) and the frames of each second.
    const raf = window.requestAnimationFrame.bind(window);
    self.beamduoFrames = [];
    window.requestAnimationFrame = (cb) => raf((t) => {
      const a = performance.now();
      cb(t);
      self.beamduoFrames.push([a, performance.now() - a]);
    });
  });
  const args = ['--autoplay', '--levels', '1', '--prefs', '/save/prefs.db'].map((a) => 'arg=' + a).join('&');
  await page.goto(url + '?' + args);
  const start = await until(page, (x) => x.state === 'INGAME', 30);
  if (!check(start !== null, `${tag}: the autoplay starts a level in the page`)) return;
  const stored = (x) => (x.prefs && x.prefs._data) || {};
  const money0 = stored(start).money || 0, level0 = stored(start).level || 1;
  let firstKill = null, busiest = { alive: -1 }, won = null, last = null, nextTap = 0;
  const end = Date.now() + 120000;
  while (Date.now() < end) {
    const s = await query(page, 'state');
    last = s;
    const left = Number(s.hud && s.hud.totalEnemy);
    if (firstKill === null && s.hud && s.hud.totalEnemy !== null && left < 9) firstKill = s.gameTime;
    if (s.enemies && s.enemies.alive > busiest.alive)
      busiest = { alive: s.enemies.alive, pageAt: await page.evaluate(() => performance.now()) };
    if ((stored(s).level || 1) > level0 && (stored(s).money || 0) > money0) { won = s; break; }
    // The win screen pays once its button is pressed: a person's tap, as the autoplay has handed back.
    if (s.state === 'WIN' && Date.now() > nextTap) {
      const at = await query(page, 'where UIWin.cont');
      const o = await canvasOrigin(page);
      if (at.x !== undefined) await page.touchscreen.tap(o.x + at.x, o.y + at.y);
      nextTap = Date.now() + 1000;
    }
    await page.waitForTimeout(100);
  }
  check(firstKill !== null, `${tag}: the beam kills an enemy`, firstKill === null ? 'none' : `at ${firstKill.toFixed(1)} s`);
  if (!check(won !== null, `${tag}: the level is won and pays`,
    last && `${last.state}, stored money ${stored(last).money} (was ${money0}), level ${stored(last).level}`)) return;
  // The money counts up on the win screen; what is paid is what the store holds back on the menu.
  won = (await until(page, menuShown, 30)) || (await query(page, 'state'));
  const paid = { money: stored(won).money, level: stored(won).level };
  await page.waitForTimeout(500);  // the write to IndexedDB is asynchronous
  const frames = await page.evaluate(() => self.beamduoFrames);
  const all = frames.map((f) => f[1]).sort((a, b) => a - b);
  figures[`frameMsMedian_${tag}`] = all[Math.floor(all.length / 2)];
  // The second around the moment with the most enemies alive: its frames, and their mean own time.
  const busy = frames.filter((f) => Math.abs(f[0] - busiest.pageAt) < 500);
  figures[`busiestAlive_${tag}`] = busiest.alive;
  figures[`fpsAtBusiest_${tag}`] = busy.length;
  figures[`frameMsAtBusiest_${tag}`] = busy.reduce((a, f) => a + f[1], 0) / Math.max(1, busy.length);
  const vibrated = await page.evaluate(() => self.beamduoVibrations);
  check(vibrated === won.vibrations && vibrated > 0, `${tag}: the game's vibrations reach the browser's vibration call`,
    `${vibrated} calls for ${won.vibrations} vibrations`);
  // Reload the person's page: the saved store in IndexedDB has what the level paid.
  const flushes = await page.evaluate(() => Module.beamduoFlushes || 0);
  check(flushes > 0, `${tag}: the store was written to IndexedDB after the commit`, `${flushes} writes`);
  await page.goto(url);
  const back = await until(page, menuShown, 30);
  const kept = back ? stored(back) : {};
  check(back && kept.money === paid.money && kept.level === paid.level && back.menu.money === String(paid.money) &&
    back.menu.level === `LEVEL ${paid.level}`, `${tag}: a reload keeps the money and level the level paid`,
    back ? `menu shows ${back.menu.money} and ${back.menu.level}; store ${kept.money}, level ${kept.level} ` +
      `(paid ${paid.money}, level ${paid.level})` : 'no menu');
  await page.close();
}

// A page that cannot run the game says why instead of showing a blank canvas: no WebGL 2, content missing.
async function messages(browser, url) {
  console.log('== messages');
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true });
  const cases = [
    ['without WebGL 2', async (page) => page.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    }), /no WebGL 2/],
    ['when the content fails to arrive', async (page) => page.route('**/beamduo.data', (r) => r.fulfill({ status: 404 })),
      /content could not be loaded/],
    ['when the program fails to arrive', async (page) => page.route('**/beamduo.js', (r) => r.fulfill({ status: 404 })),
      /could not be loaded/],
  ];
  for (const [name, arrange, expected] of cases) {
    const page = await context.newPage();
    await arrange(page);
    await page.goto(url);
    let text = '';
    for (let i = 0; i < 100 && !expected.test(text); i++) {
      await page.waitForTimeout(100);
      text = await page.locator('#status').textContent();
    }
    const shown = await page.locator('#status').isVisible();
    check(expected.test(text) && shown, `the page says so ${name}`, JSON.stringify(text));
    await page.close();
  }
  await context.close();
}

(async () => {
  const exe = findChromium();
  if (!exe) {
    console.error('browser_test: no chromium on PATH (Debian: apt-get install chromium)');
    process.exit(1);
  }
  const { server, url } = await serve();
  let browser;
  try {
    browser = await chromium.launch({ executablePath: exe, headless: true,
      args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'] });
    await messages(browser, url);
    await phone(browser, url, 360, 640, false);
    await phone(browser, url, 390, 844, true);
  } catch (e) {
    check(false, 'the browser test ran to its end', e.stack || String(e));
  } finally {
    if (browser) await browser.close();
    server.kill();
  }
  fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log(failures ? `browser test: ${failures} check(s) failed` : 'browser test: every check holds');
  process.exit(failures ? 1 : 0);
})();
