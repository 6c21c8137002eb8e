// The real gtk binary under Xvfb: window "main" loads the page from the embedded
// asset table, the page round-trips a command, and a snapshot PNG is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { run } from './process.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const binary = join(root, 'build', 'quillo');

function pngSize(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('binary'), '\x89PNG\r\n\x1a\n', 'not a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('window "main" shows the page and answers a command', { timeout: 90_000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'quillo-smoke-'));
  const snapshot = join(root, 'test-results', 'smoke', 'main.png');
  mkdirSync(dirname(snapshot), { recursive: true });
  rmSync(snapshot, { force: true });
  try {
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
    delete env.DISPLAY;
    const { code, output } = await run(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1280x800x24', binary, '--snapshot', snapshot, '--exit-after-snapshot'],
      env,
      80_000,
    );
    assert.equal(code, 0, output);
    assert.match(output, /snapshot of window "main" written to /);
    const bytes = readFileSync(snapshot);
    assert.deepEqual(pngSize(bytes), { width: 320, height: 530 });
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
