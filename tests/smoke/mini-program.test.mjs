// A mini program's page in the real gtk binary under Xvfb. A was signed in by an earlier
// run; the shell's diagnostic snapshot of popup "miniprogram" has main's page open the
// first listed web page (a stand-in page) as a chat card would. The page in the frame
// calls the shell's message handler directly and tries to navigate the window, then tells
// main what came of it; the shell refuses the call, the window stays on the app, and main
// is pictured with the page in its frame.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary, installationEnv, seedStore, signInEarlier } from './installation.mjs';
import { run } from './process.mjs';
import { settingsFromEnv } from '../../standin/settings.mjs';
import { closeStandin, suiteStandin } from '../e2e/marketplace.mjs';
import { TIME_FACTOR, scaled } from '../waiting.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const windowSize = { width: 1100, height: 720 };

function pngSize(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('binary'), '\x89PNG\r\n\x1a\n', 'not a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

describe('a mini program in the gtk shell', { timeout: scaled(240_000) }, () => {
  const settings = settingsFromEnv();
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'));
  const home = mkdtempSync(join(tmpdir(), 'quillo-mini-program-'));
  let standin = null;
  let env = null;

  before(async () => {
    standin = await suiteStandin(settings, runtime);
    await standin.reset();
    env = installationEnv(home);
    delete env.DISPLAY;
    await signInEarlier(home, { runtime, settings });
    await seedStore(env, [
      ['privacy_consent_v1', 'granted'],
      ['ui_main_window_size_', JSON.stringify(windowSize)],
    ]);
  });
  after(async () => {
    await closeStandin(standin);
    rmSync(home, { recursive: true, force: true });
  });

  it('shows the listed page in its frame, which cannot call a shell command', async () => {
    const snapshot = join(root, 'test-results', 'smoke', 'desktop-mini-program.png');
    mkdirSync(dirname(snapshot), { recursive: true });
    rmSync(snapshot, { force: true });
    const { code, output } = await run(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1280x800x24', binary, '--snapshot', snapshot, '--snapshot-popup', 'miniprogram', '--exit-after-snapshot', '--time-factor', String(TIME_FACTOR)],
      env,
      200_000,
    );
    assert.equal(code, 0, output);
    const report = JSON.parse(output.match(/mini program: (\{.*\})/)?.[1] ?? 'null');
    assert.ok(report, `the page logged no report:\n${output}`);
    const origin = new URL(runtime.baseUrls[0]).origin;
    assert.equal(report.src, `${origin}/mini/pages/calendar?view=week`);
    assert.deepEqual(report.sandbox.split(' ').sort(), ['allow-forms', 'allow-same-origin', 'allow-scripts']);
    assert.equal(report.shell, 'refused', output);
    // However the engine refuses it, the window is still on the app's page when main is pictured.
    assert.ok(['blocked', 'attempted'].includes(report.top), output);
    assert.deepEqual((await standin.miniPrograms.requests()).pages, { calendar: 1 }, 'the frame left for another page');
    assert.match(report.page, /^app:\/\/localhost\//);
    assert.match(output, /snapshot of window "main" written to /);
    assert.deepEqual(pngSize(readFileSync(snapshot)), windowSize);
  });
});
