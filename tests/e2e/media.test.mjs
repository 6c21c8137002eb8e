// Media permissions in Chromium against the stand-in: the reset of the web view's
// decisions ends the shell with a restart, and the restarted main window asks for the
// microphone and then the camera. Chromium's own permissions stand for the user's
// answers; its fake capture devices stand for the hardware.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { Harness, eventually, scaled } from './harness.mjs'
import { closeStandin, okValue, screenshot, signedInShell, stopShells, suiteStandin, viewShown } from './marketplace.mjs'

const FAKE_DEVICES = ['--use-fake-device-for-media-stream']
const MARKER = 'desktop_media_permission_reset_pending'
const CATALOG = 'audio_message_recording_device_catalog'
const CATALOG_UPDATED = 'zq:audio-recording-device-catalog-updated'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

// The media diagnostic lines a shell received, parsed.
const diagnostics = (shell) => shell.requests.filter((r) => r.op === 'invoke' && r.cmd === 'media_diagnostic_log').map((r) => JSON.parse(r.args.message))

async function storeOf(shell) {
  const entries = okValue(await shell.invoke('main', 'list_auth_storage_entries'))
  return new Map(entries.map(({ key, value }) => [key, value]))
}

describe('media permissions in Chromium against the stand-in', { timeout: scaled(240_000) }, () => {
  let standin
  let shells = []
  let home

  // The installation in `home` again, already signed in.
  async function restartShell(permissions) {
    const shell = new Harness()
    shells.push(shell)
    await shell.start({ home, permissions, chromiumArgs: FAKE_DEVICES })
    await shell.ready
    return { shell, page: await shell.page('main') }
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(async () => {
    await standin.reset()
    home = await mkdtemp(join(tmpdir(), 'quillo-e2e-media-'))
  })
  afterEach(async (t) => {
    await stopShells(shells, t)
    await rm(home, { recursive: true, force: true })
    shells = []
  })
  after(() => closeStandin(standin))

  it('a reset restarts the shell; the restarted main window asks for the microphone, then the camera, once each', async () => {
    const first = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      auto: true,
      start: { home, permissions: ['microphone', 'camera'], chromiumArgs: FAKE_DEVICES },
    })
    // The workspace keeps the catalog without asking at start.
    await eventually(
      async () => (await storeOf(first.shell)).get(CATALOG),
      (v) => v !== undefined,
      'the first catalog',
      { timeout: 15_000 },
    )
    assert.deepEqual(diagnostics(first.shell), [])

    const since = first.shell.messages.length
    // The restart ends the page with the process, so the call may never answer.
    first.page.evaluate(() => window.__quilloMedia.settingsMedia.resetMediaPermissionsAndRestart()).catch(() => {})
    const spawn = await first.shell.waitFor((m) => m.op === 'spawn', { since, what: 'the restart' })
    assert.match(spawn.program, /quillo$/)
    assert.ok(spawn.args.includes('--headless'), JSON.stringify(spawn.args))
    assert.equal(await first.shell.stop(), 0)

    // The marker the first copy wrote is what makes the second ask. The user refuses
    // the microphone this time and allows the camera.
    const second = await restartShell(['camera'])
    // The notice lasts two seconds from start-up: watched for from the first page on.
    const notice = second.page.locator('.toast-item.info .toast-message', { hasText: '正在重新申请桌面端媒体权限，请根据系统弹窗完成授权' }).waitFor()
    await viewShown(second.page, 'home')
    await notice
    const lines = await eventually(
      () => diagnostics(second.shell),
      (l) => l.some((x) => x.kind === 'camera' && x.scope !== 'permission.request.start'),
      'the camera request',
      { timeout: 15_000 },
    )
    await screenshot(second.page, 'media-permission-reset-asked.png')
    const scopes = (kind) => lines.filter((l) => l.kind === kind).map((l) => l.scope.replace('permission.request.', ''))
    // The refused microphone is answered from the page's permission state (the web view
    // shows no prompt for a denied site) or by the capture itself.
    assert.deepEqual(scopes('microphone').slice(0, 1), ['start'])
    assert.ok(!scopes('microphone').includes('success'), JSON.stringify(lines))
    assert.deepEqual(scopes('camera'), ['start', 'success'])
    assert.equal(lines[0].kind, 'microphone')
    assert.ok(lines.every((l) => l.runtimePlatform === 'windows' && !Number.isNaN(Date.parse(l.ts))))

    const store = await storeOf(second.shell)
    assert.equal(store.has(MARKER), false)
    const catalog = JSON.parse(store.get(CATALOG))
    assert.ok(catalog.refreshedAt > 0)
    // Asked once each: the catalog refresh that follows asks nothing. It has run once it
    // told the windows of the catalog after the last line about the asking, and it would
    // have asked before that.
    const asked = second.shell.requests.findLastIndex((r) => r.op === 'invoke' && r.cmd === 'media_diagnostic_log')
    await eventually(
      () =>
        second.shell.requests
          .slice(asked + 1)
          .some((r) => r.op === 'invoke' && r.window === 'main' && r.cmd === 'plugin:event|emit' && r.args?.event === CATALOG_UPDATED),
      Boolean,
      'the catalog refreshed after the asking',
    )
    assert.equal(diagnostics(second.shell).filter((l) => l.scope === 'permission.request.start').length, 2)
  })
})
