// HEVC in the real gtk binary under Xvfb: WebKitGTK decodes it through GStreamer (the libav
// plug-in), so the page must play the stand-in's HEVC clip in its own video element, never
// in the software player. A signed-in workspace draws the clip's video bubble over window
// "main" (the shell's diagnostic snapshot of popup "hevc"), the pointer presses it as a
// user would (a video with sound starts only on a real press), the preview plays the clip,
// the page logs how it played and main is pictured with the preview playing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary, installationEnv, seedStore, signInEarlier } from './installation.mjs';
import { sleep, start, stopGroup, waitFor } from './process.mjs';
import { startXvfb, viewableWindowsTitled, windowGeometry, xdotoolOn } from './screen.mjs';
import { settingsFromEnv } from '../../standin/settings.mjs';
import { closeStandin, suiteStandin } from '../e2e/marketplace.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const snapshotPath = join(root, 'test-results', 'smoke', 'desktop-hevc.png');
const productName = JSON.parse(readFileSync(join(root, 'config', 'app-config.json'), 'utf8')).productName;
const windowSize = { width: 1100, height: 720 };

function pngSize(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('binary'), '\x89PNG\r\n\x1a\n', 'not a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('the HEVC clip plays natively in the gtk web view from a pressed video bubble', { timeout: 180_000 }, async (t) => {
  const settings = settingsFromEnv();
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'));
  const standin = await suiteStandin(settings, runtime);
  const home = mkdtempSync(join(tmpdir(), 'quillo-hevc-'));
  mkdirSync(dirname(snapshotPath), { recursive: true });
  rmSync(snapshotPath, { force: true });
  const children = [];
  let quillo = null;
  const output = () => quillo?.output ?? '';
  try {
    await standin.reset();
    const env = installationEnv(home);
    delete env.DISPLAY;
    await signInEarlier(home, { runtime, settings });
    await seedStore(env, [
      ['privacy_consent_v1', 'granted'],
      ['ui_main_window_size_', JSON.stringify(windowSize)],
    ]);
    const x = await startXvfb(home, children, { size: '1280x800', env });
    const xdotool = xdotoolOn(x.env);
    quillo = start(binary, ['--snapshot', snapshotPath, '--snapshot-popup', 'hevc', '--exit-after-snapshot'], x.env);
    children.push(quillo);

    // The bubble is drawn; the page says where it is inside main.
    const [, left, top] = await waitFor('the page to log where the video bubble is', () => {
      assert.equal(quillo.exitCode, null, `quillo exited early:\n${output()}`);
      return output().match(/hevc clip: press at (\d+),(\d+)/) ?? false;
    }, 90_000, output);
    const [main] = await viewableWindowsTitled(xdotool, productName);
    assert.ok(main, `window "main" is not viewable:\n${output()}`);
    const at = await windowGeometry(xdotool, main);
    assert.deepEqual({ width: at.width, height: at.height }, windowSize);
    const press = await xdotool('mousemove', String(at.x + Number(left)), String(at.y + Number(top)), 'click', '1');
    assert.equal(press.code, 0, press.stderr);
    // The pointer then keeps moving over the preview, so the player's controls show in the picture.
    let step = 0;
    await waitFor('the snapshot of main with the preview', async () => {
      if (quillo.exitCode !== null) return true;
      step += 1;
      await xdotool('mousemove', String(at.x + windowSize.width / 2 + (step % 2) * 4), String(at.y + windowSize.height / 2));
      await sleep(100);
    }, 40_000, output);
    assert.equal(quillo.exitCode, 0, output());
    const state = JSON.parse(output().match(/hevc clip: (\{.*\})/)?.[1] ?? 'null');
    // What the page saw: the engine's own HEVC support chose the video element, and the
    // clip's pictures came through at its size while its time ran on.
    assert.ok(state, `the page logged no playback state:\n${output()}`);
    t.diagnostic(`playback in the preview: ${JSON.stringify(state)}`);
    assert.equal(state.nativeHevc, true, `WebKitGTK reports no HEVC decoding (GStreamer's avdec_h265: apt-get install gstreamer1.0-libav): ${JSON.stringify(state)}`);
    const { currentTime, paused, ...seen } = state;
    assert.deepEqual(seen, { nativeHevc: true, mode: 'native', controls: true, videoWidth: 320, videoHeight: 180, error: null }, output());
    assert.ok(currentTime >= 0.6 && !paused, `the clip did not play: ${JSON.stringify(state)}`);
    assert.match(output(), /snapshot of window "main" written to /);
    assert.deepEqual(pngSize(readFileSync(snapshotPath)), windowSize);
  } finally {
    for (const child of children.reverse()) await stopGroup(child);
    await closeStandin(standin);
    rmSync(home, { recursive: true, force: true });
  }
});
