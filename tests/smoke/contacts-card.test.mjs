// The contacts section with the floating profile card in the real gtk binary under Xvfb.
// A was signed in by an earlier run; the shell's diagnostic snapshot of popup "contacts"
// has main's page press the contacts section and its first friend's row as a user would,
// and once the card shows the friend it logs where the card stands; main is pictured
// with the card open.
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

describe('the contacts section in the gtk shell', { timeout: scaled(240_000) }, () => {
  const settings = settingsFromEnv();
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'));
  const home = mkdtempSync(join(tmpdir(), 'quillo-contacts-'));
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

  it("opens a friend's floating card beside the row, wholly in the window", async () => {
    const snapshot = join(root, 'test-results', 'smoke', 'desktop-contacts-card.png');
    mkdirSync(dirname(snapshot), { recursive: true });
    rmSync(snapshot, { force: true });
    const { code, output } = await run(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1280x800x24', binary, '--snapshot', snapshot, '--snapshot-popup', 'contacts', '--exit-after-snapshot', '--time-factor', String(TIME_FACTOR)],
      env,
      200_000,
    );
    assert.equal(code, 0, output);
    const report = JSON.parse(output.match(/contacts: (\{.*\})/)?.[1] ?? 'null');
    assert.ok(report, `the page logged no report:\n${output}`);
    assert.match(report.friend, /^friend-/);
    assert.ok(report.name && report.id, output);
    const { card, row, viewport } = report;
    assert.deepEqual(viewport, windowSize);
    assert.ok(card.width > 0 && card.height > 0, output);
    assert.ok(card.left >= row.left + row.width - 1, `the card stands right of its row: ${output}`);
    assert.ok(card.left >= 0 && card.top >= 0 && card.left + card.width <= viewport.width && card.top + card.height <= viewport.height, `the card is wholly in the window: ${output}`);
    assert.match(output, /snapshot of window "main" written to /);
    assert.deepEqual(pngSize(readFileSync(snapshot)), windowSize);
  });
});
