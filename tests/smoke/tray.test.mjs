// The real gtk binary under Xvfb with an XEmbed system tray (Debian's trayer): the tray icon's
// pixels show inside the tray, and a left click on the icon maps window "main" again after it
// was unmapped from outside, the way a window manager iconifies a window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { accessSync, constants, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, delimiter } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import { run } from './process.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const binary = join(root, 'build', 'quillo');
const screenshotPath = join(root, 'test-results', 'smoke', 'tray.png');
// Window "main" carries the product name as its title.
const mainTitle = JSON.parse(readFileSync(join(root, 'config', 'app-config.json'), 'utf8')).productName;
// The tray icon: an orange and a violet rounded bar on transparent.
const iconColors = { orange: [0xff, 0x8a, 0x1f], violet: [0x8b, 0x5c, 0xf6] };
const colorTolerance = 24;
const minPixelsPerColor = 20;

function onPath(name) {
  return (process.env.PATH ?? '').split(delimiter).some((dir) => {
    try {
      accessSync(join(dir, name), constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` every 50 ms until it returns a value other than undefined/false.
async function waitFor(what, probe, timeoutMs, details = () => '') {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false) return value;
    if (Date.now() > deadline) assert.fail(`timed out after ${timeoutMs} ms waiting for ${what}\n${details()}`);
    await sleep(50);
  }
}

// A long-running process in its own process group, so that its helpers end with it.
function start(command, args, env, extraStdio = []) {
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe', ...extraStdio] });
  child.output = '';
  child.stdout.on('data', (d) => (child.output += d));
  child.stderr.on('data', (d) => (child.output += d));
  child.exited = new Promise((resolve) => {
    child.on('error', (error) => {
      child.output += `\n${error.message}`;
      resolve();
    });
    child.on('exit', () => resolve());
  });
  return child;
}

async function stopGroup(child) {
  if (!child?.pid || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const timer = setTimeout(() => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
  }, 3000);
  await child.exited;
  clearTimeout(timer);
}

// Xvfb's -fbdir keeps the screen as an XWD file; this reads it as RGB rows.
function readXwd(path) {
  const bytes = readFileSync(path);
  const field = (i) => bytes.readUInt32BE(i * 4);
  const headerSize = field(0);
  const [width, height, byteOrder, bitsPerPixel, bytesPerLine] = [field(4), field(5), field(7), field(11), field(12)];
  const masks = [field(14), field(15), field(16)];
  const colorCount = field(19);
  assert.equal(bitsPerPixel, 32, 'the screen is expected at 32 bits per pixel');
  const shifts = masks.map((mask) => Math.log2(mask & -mask));
  const start = headerSize + colorCount * 12;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = start + y * bytesPerLine + x * 4;
      const value = byteOrder === 0 ? bytes.readUInt32LE(at) : bytes.readUInt32BE(at);
      for (let c = 0; c < 3; c++) rgb[(y * width + x) * 3 + c] = ((value & masks[c]) >>> shifts[c]) & 0xff;
    }
  }
  return { width, height, rgb };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function encodePng({ width, height, rgb }) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const raw = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([
    Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The icon's colours inside `area`: pixel counts per colour and the bounding box of them all.
function findIcon(screen, area) {
  const counts = Object.fromEntries(Object.keys(iconColors).map((name) => [name, 0]));
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (let y = Math.max(0, area.y); y < Math.min(screen.height, area.y + area.height); y++) {
    for (let x = Math.max(0, area.x); x < Math.min(screen.width, area.x + area.width); x++) {
      const at = (y * screen.width + x) * 3;
      for (const [name, color] of Object.entries(iconColors)) {
        if (!color.every((value, c) => Math.abs(screen.rgb[at + c] - value) <= colorTolerance)) continue;
        counts[name]++;
        Object.assign(box, {
          left: Math.min(box.left, x),
          top: Math.min(box.top, y),
          right: Math.max(box.right, x),
          bottom: Math.max(box.bottom, y),
        });
      }
    }
  }
  return { counts, centre: { x: Math.round((box.left + box.right) / 2), y: Math.round((box.top + box.bottom) / 2) } };
}

const trayerMissing = !onPath('trayer') && 'trayer (an XEmbed system tray) is not installed: apt-get install trayer';

test('a left click on the tray icon shows window "main" again', { skip: trayerMissing, timeout: 180_000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'quillo-tray-'));
  const framebuffer = join(home, 'framebuffer');
  mkdirSync(framebuffer);
  mkdirSync(dirname(screenshotPath), { recursive: true });
  rmSync(screenshotPath, { force: true });
  const children = [];
  try {
    // -displayfd picks a free display and reports it once the server accepts clients.
    const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-fbdir', framebuffer, '-nolisten', 'tcp'],
      process.env, ['pipe']);
    children.push(xvfb);
    let displayText = '';
    xvfb.stdio[3].on('data', (d) => (displayText += d));
    const display = await waitFor('Xvfb to report its display', () => /^\d+\n/.test(displayText) && `:${displayText.trim()}`,
      15_000, () => xvfb.output);

    const env = {
      ...process.env,
      DISPLAY: display,
      GDK_BACKEND: 'x11',
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
    };
    const xdotool = async (...args) => {
      const result = await run('xdotool', args, env);
      assert.notEqual(result.code, -1, `xdotool could not run (apt-get install xdotool): ${result.stderr}`);
      return result;
    };
    const ids = (result) => result.stdout.split(/\s+/).filter(Boolean);

    const trayer = start('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '32'], env);
    children.push(trayer);
    const panel = await waitFor('the trayer panel to be mapped',
      async () => ids(await xdotool('search', '--onlyvisible', '--class', '^trayer$'))[0], 15_000, () => trayer.output);

    const snapshot = join(home, 'main.png');
    const quillo = start(binary, ['--snapshot', snapshot], env);
    children.push(quillo);
    await waitFor('the snapshot of window "main"', () => {
      assert.equal(quillo.exitCode, null, `quillo exited early:\n${quillo.output}`);
      return quillo.output.includes('snapshot of window "main" written to ');
    }, 80_000, () => quillo.output);

    // 1. The icon's pixels inside the tray's area of the screen.
    let area = null;
    let found = null;
    let screen = null;
    await waitFor('the tray icon in the tray', async () => {
      // The panel grows when an icon docks: read its geometry on every try.
      const { stdout } = await xdotool('getwindowgeometry', '--shell', panel);
      const geometry = Object.fromEntries(stdout.split('\n').filter(Boolean).map((line) => line.split('=')));
      area = { x: +geometry.X, y: +geometry.Y, width: +geometry.WIDTH, height: +geometry.HEIGHT };
      screen = readXwd(join(framebuffer, 'Xvfb_screen0'));
      found = findIcon(screen, area);
      return Object.values(found.counts).every((count) => count >= minPixelsPerColor);
    }, 20_000, () => `tray ${JSON.stringify(area)}, icon pixels ${JSON.stringify(found?.counts)}\n${trayer.output}${quillo.output}`);
    writeFileSync(screenshotPath, encodePng(screen));
    const { centre } = found;

    // 2. "main" unmapped from outside, then a left click on the icon's centre.
    const titlePattern = `^${mainTitle.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
    const visibleMain = async () => ids(await xdotool('search', '--onlyvisible', '--name', titlePattern));
    const [main] = await waitFor('window "main" to be viewable', async () => {
      const shown = await visibleMain();
      return shown.length > 0 && shown;
    }, 10_000);
    assert.equal((await xdotool('windowunmap', main)).code, 0);
    await waitFor('window "main" to be unmapped', async () => (await visibleMain()).length === 0, 10_000);
    assert.equal((await xdotool('mousemove', String(centre.x), String(centre.y), 'click', '1')).code, 0);
    await waitFor('window "main" to be viewable after the click', async () => (await visibleMain()).includes(main), 10_000,
      () => quillo.output);
    assert.equal(quillo.exitCode, null, `quillo exited early:\n${quillo.output}`);
  } finally {
    for (const child of children.reverse()) await stopGroup(child);
    rmSync(home, { recursive: true, force: true });
  }
});
