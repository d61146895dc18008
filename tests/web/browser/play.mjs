// Opens the web build's page in headless Chromium (Debian's, never a downloaded one) and plays it with
// touches, as a phone's player would: PLAY, then a finger on the floating joystick walks the keeper onto
// the first gate pad and holds still there until the gate opens; a reload finds the save. Saves a
// screenshot of the open gate.
//
// Usage: node play.mjs SITE_DIR SCREENSHOT.png
// The browser: $CHROMIUM, else chromium (or chromium-browser) on PATH. Prints "N passed, N failed".
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const [site, screenshot] = process.argv.slice(2);
if (!site || !screenshot) {
  console.error('usage: node play.mjs SITE_DIR SCREENSHOT.png');
  process.exit(2);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* not this one */ }
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set CHROMIUM)');
}

// The site as any static server serves it, on loopback only, nothing outside its folder.
const root = path.resolve(site);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.resolve(root, '.' + (name === '/' ? '/index.html' : name));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zoo-chromium-'));
const asRoot = process.getuid?.() === 0;
const context = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  chromiumSandbox: !asRoot,  // Chromium will not start as root with its sandbox
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'],
  viewport: { width: 390, height: 760 },
  deviceScaleFactor: 2,
  hasTouch: true,
  isMobile: true,
});

let passed = 0, failed = 0;
function check(what, ok, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}${detail ? ' (' + detail + ')' : ''}`);
  return ok;
}

const page = context.pages()[0] || await context.newPage();
const logs = [];
page.on('console', (m) => logs.push(m.text()));
page.on('pageerror', (e) => logs.push('page error: ' + e.message));
const cdp = await context.newCDPSession(page);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What the game says, in the runner's words (app/web.cpp).
const read = (value) => page.evaluate((v) => JSON.parse(Module.ccall('zoo_web_read', 'string', ['string'], [v])), value);
const where = (ref) => page.evaluate((r) => JSON.parse(Module.ccall('zoo_web_where', 'string', ['string'], [r])), ref);
async function waitFor(what, test, ms) {
  const end = Date.now() + ms;
  for (;;) {
    try { if (await test()) return true; } catch { /* not yet */ }
    if (Date.now() > end) return false;
    await sleep(100);
  }
}
const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
  type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] });

async function open() {
  await page.goto(url);
  return waitFor('the game', async () => (await read('HUD/Menus/StartScreen/StartButton.active')) === true, 60000);
}

async function pressPlay() {
  const p = await where('HUD/Menus/StartScreen/StartButton');
  await touch('touchStart', p.x, p.y);
  await sleep(80);
  await touch('touchEnd', p.x, p.y);
  return waitFor('play', async () => (await read('HUD/Menus/StartScreen.active')) === false, 5000);
}

try {
  check('the page starts the game (WebGL 2, the data folder read)', await open(), logs.join(' | '));
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, innerWidth, innerHeight]);
  check('the canvas fills the page at the device pixel ratio', size[0] === size[2] * 2 && size[1] === size[3] * 2,
        size.join(' '));
  check('a touch on PLAY starts the game', await pressPlay());

  // The floating joystick: a finger goes down and leans towards the pad, as seen on the screen, less
  // the nearer the keeper comes, until he stands on it; then it lifts and the keeper stands still while
  // the pad takes the coins. A keeper who slid off (a slow machine shows the lift late) is walked back,
  // as a player would.
  const pad = 'Entrance/GatePads/GateUnlock';
  const centre = { x: 195, y: 560 };
  const ground = async (ref) => [await read(ref + '.position.x'), await read(ref + '.position.z')];
  const padAt = await ground(pad);
  // Where the keeper is from the pad, on the ground and on the screen, in one look at the page.
  const look = () => page.evaluate((padRef) => {
    const ask = (f, v) => JSON.parse(Module.ccall(f, 'string', ['string'], [v]));
    const read = (v) => ask('zoo_web_read', v);
    const k = ask('zoo_web_where', 'Keeper'), p = ask('zoo_web_where', padRef);
    return { ground: Math.hypot(read('Keeper.position.x') - read(padRef + '.position.x'),
                                read('Keeper.position.z') - read(padRef + '.position.z')),
             dx: p.x - k.x, dy: p.y - k.y };
  }, pad);
  const fromPad = async () => (await look()).ground;
  // Anywhere inside the pad's 5 x 5 trigger pays; the finger lifts as soon as the keeper is well inside,
  // since a machine that shows frames slowly sees the lift a frame or two late and the keeper walks on
  // meanwhile. One that slid off anyway is walked back, as a player would.
  let distance = await fromPad(), tries = 0;
  while (distance > 2.2 && tries < 6) {
    tries++;
    await touch('touchStart', centre.x, centre.y);
    for (let i = 0; i < 400; i++) {
      const seen = await look();
      distance = seen.ground;
      if (distance < 1.8) break;
      const d = Math.hypot(seen.dx, seen.dy) || 1;
      await touch('touchMove', centre.x + 40 * seen.dx / d, centre.y + 40 * seen.dy / d);
    }
    await touch('touchEnd', centre.x, centre.y);
    await sleep(400);
    distance = await fromPad();
  }
  check('touches walk the keeper onto the first gate pad', distance < 2.2,
        `${distance.toFixed(2)} from its centre after ${tries} walk${tries === 1 ? '' : 's'}`);
  const opened = await waitFor('the gate', async () => (await read('Entrance/Gates/Gate.active')) === true, 10000);
  const after = await ground('Keeper');
  check('standing on the pad opens the gate', opened, `pad value ${JSON.stringify(await read(pad + ':UnlockItems.ItemValue'))}, ` +
        `the keeper ${Math.hypot(after[0] - padAt[0], after[1] - padAt[1]).toFixed(2)} from its centre, the stick ` +
        JSON.stringify(await read('playerCanvas/Joystick:PlayerJoystick.input')));
  await sleep(400);
  fs.mkdirSync(path.dirname(path.resolve(screenshot)), { recursive: true });
  await page.screenshot({ path: screenshot });

  // The page goes to the background, as when the phone shows another app: the game pauses, writes its
  // save, and the page copies its data folder to IndexedDB.
  const syncs = () => page.evaluate(() => Module.zooSynced || 0);
  const before = await syncs();
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  check('a hidden page writes the save to IndexedDB', await waitFor('a copy', async () =>
    (await syncs()) > before && !(await page.evaluate(() => Module.zooSyncPending())), 5000));
  check('the reloaded page starts again', await open());
  check('the reloaded page finds the save', (await read('prefs.gatecount')) === 1,
        JSON.stringify(await read('prefs.gatecount')));
  await pressPlay();
  check('the gate is still open after the reload', await waitFor('gate', async () =>
    (await read('Entrance/Gates/Gate.active')) === true, 5000));

  // Turned to landscape: the canvas follows the page, still at the device pixel ratio.
  await page.setViewportSize({ width: 760, height: 390 });
  const turned = await waitFor('landscape', async () => {
    const [w, h] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    return w === 1520 && h === 780;
  }, 5000);
  check('the canvas follows the page into landscape', turned,
        (await page.evaluate(() => [Module.canvas.width, Module.canvas.height])).join(' '));
} catch (e) {
  check('the browser test ran to its end', false, e.stack);
} finally {
  if (failed) console.log(logs.slice(-30).join('\n'));
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
