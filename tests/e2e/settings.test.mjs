// The settings window "modal-settings" beside a signed-in "main" in Chromium against the
// stand-in: a theme, a font scale and a send shortcut chosen in settings apply in "main"
// at once and again after a restart of the installation; the emoji cache size shown is
// the shell's own statistics and clearing empties the cache. Screenshots of each section
// go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { formatBytes } from '../../frontend/shared/format/sizes.js';
import { settingsFromEnv } from '../../standin/settings.mjs';
import { Harness } from './harness.mjs';
import { okValue, screenshot, standinOnLine, submitPassword, toastText, viewShown } from './marketplace.mjs';

const CONSENTED = { privacy_consent_v1: 'granted' };
const SETTINGS = 'modal-settings';
const SECTIONS = ['general', 'notification', 'shortcut', 'storage', 'theme', 'authorization'];

const settings = settingsFromEnv();
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'));

const rootAttr = (page, name) => page.evaluate((name) => document.documentElement.getAttribute(name), name);
const stored = (page, key) => page.evaluate((key) => window.__quilloSpine.storage.get(key), key);
const waitForAttr = (page, name, value) =>
  page.waitForFunction(([name, value]) => document.documentElement.getAttribute(name) === value, [name, value], { timeout: 10_000 });

describe('the settings window in Chromium against the stand-in', { timeout: 300_000 }, () => {
  const line = new URL(runtime.baseUrls[0]);
  let standin;
  let shells = [];
  let homes = [];

  async function startShell(home, store = CONSENTED) {
    const shell = new Harness();
    shells.push(shell);
    await shell.start({ home });
    await shell.ready;
    for (const [key, value] of Object.entries(store)) okValue(await shell.invoke('main', 'set_auth_storage_value', { key, value }));
    return { shell, main: await shell.page('main') };
  }

  async function openSettings(main, shell) {
    await main.evaluate(() => window.__quilloSpine.openDesktopPopup('settings'));
    const page = await shell.page(SETTINGS);
    await page.getByTestId('settings-pane').waitFor();
    return page;
  }

  before(async () => {
    assert.ok(existsSync(settings.privateKeyPath), `no stand-in key at ${settings.privateKeyPath}: run scripts/standin --prepare, then scripts/build`);
    const privateKeyPem = readFileSync(settings.privateKeyPath, 'utf8');
    standin = await standinOnLine(line, { privateKeyPem, runtime, demoPassword: settings.demoPassword });
  });
  beforeEach(() => standin.reset());
  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t);
    await Promise.all(shells.map((shell) => shell.stop()));
    await Promise.all(homes.map((home) => rm(home, { recursive: true, force: true })));
    shells = [];
    homes = [];
  });
  after(async () => {
    await standin?.reset();
    await standin?.close();
  });

  it('applies theme, font scale and send shortcut in "main" at once and after a restart', async () => {
    const home = await mkdtemp(join(tmpdir(), 'quillo-e2e-settings-'));
    homes.push(home);
    const first = await startShell(home);
    await viewShown(first.main, 'login');
    await submitPassword(first.main, { username: 'demo', password: settings.demoPassword, auto: true });
    await viewShown(first.main, 'home');
    const page = await openSettings(first.main, first.shell);

    for (const section of SECTIONS) {
      await page.getByTestId(`settings-nav-${section}`).click();
      await page.getByTestId(`settings-section-${section}`).waitFor();
      // The chat switches show once the feature entitlements have loaded.
      if (section === 'general') await page.getByTestId('settings-read-status').waitFor();
      if (section === 'storage') await page.getByTestId('settings-cache-size').waitFor();
      await screenshot(page, `settings-${section}.png`);
    }

    await page.getByTestId('settings-nav-theme').click();
    await page.getByTestId('settings-theme-dark').click();
    await waitForAttr(first.main, 'data-ui-theme-resolved', 'dark');
    await page.getByTestId('settings-light-theme-green').click();
    await waitForAttr(first.main, 'data-ui-light-theme-id', 'green');
    await screenshot(page, 'settings-theme-dark.png');

    await page.getByTestId('settings-nav-general').click();
    await page.getByTestId('settings-font-scale-1.3').click();
    await waitForAttr(first.main, 'data-ui-font-scale', '1.30');
    await screenshot(page, 'settings-general-font-1.3.png');

    await page.getByTestId('settings-nav-shortcut').click();
    await page.getByTestId('settings-shortcut-Ctrl+Enter').click();
    await first.main.waitForFunction(() => window.__quilloSpine.storage.get('message_send_shortcut') === 'Ctrl+Enter', null, { timeout: 10_000 });
    assert.equal(await first.shell.stop(), 0);

    const second = await startShell(home, {});
    await viewShown(second.main, 'home');
    assert.equal(await rootAttr(second.main, 'data-ui-theme-resolved'), 'dark');
    assert.equal(await rootAttr(second.main, 'data-ui-light-theme-id'), 'green');
    assert.equal(await rootAttr(second.main, 'data-ui-font-scale'), '1.30');
    assert.equal(await stored(second.main, 'message_send_shortcut'), 'Ctrl+Enter');
    const reopened = await openSettings(second.main, second.shell);
    await reopened.getByTestId('settings-nav-shortcut').click();
    assert.equal(await reopened.getByTestId('settings-shortcut-Ctrl+Enter').getAttribute('aria-checked'), 'true');
  });

  it('shows the shell\'s emoji cache size and empties the cache when cleared', async () => {
    const { shell, main } = await startShell(null);
    await viewShown(main, 'login');
    await submitPassword(main, { username: 'demo', password: settings.demoPassword });
    await viewShown(main, 'home');
    const userId = await stored(main, 'active_user_id');

    // Two stickers of the free pack downloaded into the cache as the chat views would.
    const detail = await main.evaluate(async () => (await window.__quilloApi.http.get('/app/emoji/store/packs/1001')).data.data);
    for (const sticker of detail.stickers.slice(0, 2)) {
      okValue(await shell.invoke('main', 'cache_emoji_asset', { userId, packId: '1001', assetId: sticker.id, remoteUrl: sticker.url, hash: sticker.fileHash, assetType: 'png' }));
    }
    const stats = okValue(await shell.invoke('main', 'get_emoji_cache_stats', { userId }));
    assert.equal(stats.assetCount, 2);
    assert.ok(stats.totalBytes > 0);

    const page = await openSettings(main, shell);
    await page.getByTestId('settings-nav-storage').click();
    const size = page.getByTestId('settings-cache-size');
    await size.waitFor();
    assert.equal((await size.textContent()).trim(), formatBytes(stats.totalBytes));
    assert.equal((await page.getByTestId('settings-cache-counts').textContent()).trim(), `${stats.packCount} 个表情包 / 2 个贴纸`);
    assert.equal((await page.getByTestId('settings-cache-badge').textContent()).trim(), '桌面端缓存');

    await page.getByTestId('settings-cache-clear').click();
    assert.equal(await toastText(page, 'success'), '表情缓存已清理');
    assert.equal((await size.textContent()).trim(), '0 B');
    assert.match((await page.getByTestId('settings-cache-cleared-at').textContent()).trim(), /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/);
    const after = okValue(await shell.invoke('main', 'get_emoji_cache_stats', { userId }));
    assert.deepEqual([after.totalBytes, after.assetCount], [0, 0]);
    await screenshot(page, 'settings-storage-cleared.png');
  });
});
