// An installation of the real binary for the smoke suites: its data folders under a
// temporary home, store values written as a page of it would, and a sign-in with
// automatic sign-in chosen made before the run under test.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { createInterface } from 'node:readline'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Harness } from '../e2e/harness.mjs'
import { apiPage, closeStandin, okValue, signIn, suiteStandin } from '../e2e/marketplace.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { TIME_FACTOR, eventually } from '../waiting.mjs'
import { run } from './process.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
export const binary = join(root, 'build', 'quillo')

// The environment of a run whose home and data folders are under `home`.
export const installationEnv = (home, env = process.env) => ({ ...env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') })

// Writes key/value pairs into an installation's shell store through the headless driver,
// as a page of that installation would.
export async function seedStore(env, entries) {
  const child = spawn(binary, ['--headless'], { env, stdio: ['pipe', 'pipe', 'inherit'] })
  const replies = new Map()
  let ready
  const readyOnce = new Promise((resolve) => (ready = resolve))
  createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line)
    if (message.op === 'ready') ready()
    if (message.op === 'reply') replies.get(message.id)?.(message)
  })
  await readyOnce
  let id = 0
  for (const [key, value] of entries) {
    id += 1
    const answered = new Promise((resolve) => replies.set(id, resolve))
    child.stdin.write(
      JSON.stringify({ op: 'invoke', id, window: 'main', origin: 'app://localhost', cmd: 'set_auth_storage_value', args: { key, value } }) + '\n',
    )
    const reply = await answered
    assert.equal(reply.ok, true, JSON.stringify(reply))
  }
  child.stdin.end()
  await new Promise((resolve) => child.on('close', resolve))
}

// A password sign-in of `username` with automatic sign-in chosen, made by the page in the
// headless shell of the end-to-end harness on the installation in `home`: what a user's
// earlier run leaves. Answers the login envelope's data and the account's id.
export async function signInEarlier(home, { runtime, settings, username = 'demo' }) {
  const shell = new Harness()
  try {
    await shell.start({ home })
    await shell.ready
    const page = await apiPage(shell, 'main')
    const { login, userId } = await signIn(page, { username, password: settings.demoPassword, clientId: runtime.windowsClientId })
    // The page's writes reach the shell in order: the last one stored means all are.
    const stored = async () =>
      okValue(await shell.invoke('main', 'list_auth_storage_entries')).some((entry) => entry.key === 'auto_login_user_id' && entry.value === String(userId))
    await eventually(stored, Boolean, 'the sign-in to be stored', { timeout: 5000, interval: 100 })
    return { login: login.data, userId }
  } finally {
    await shell.stop()
  }
}

// A suite's installation as a signed-in user left it: the suite's stand-in (reset), A
// ("demo") signed in by an earlier run, the privacy consent given and main's size stored.
// Call in `before`; answers { settings, runtime, standin, home, env, signedIn, close }
// (`signedIn`: what signInEarlier answered; `close()` in `after`).
export async function signedInInstallation(prefix, { windowSize }) {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const home = mkdtempSync(join(tmpdir(), `quillo-${prefix}-`))
  const env = installationEnv(home)
  delete env.DISPLAY
  const standin = await suiteStandin(settings, runtime)
  const close = async () => {
    await closeStandin(standin)
    rmSync(home, { recursive: true, force: true })
  }
  try {
    await standin.reset()
    const signedIn = await signInEarlier(home, { runtime, settings })
    await seedStore(env, [
      ['privacy_consent_v1', 'granted'],
      ['ui_main_window_size_', JSON.stringify(windowSize)],
    ])
    return { settings, runtime, standin, home, env, signedIn, close }
  } catch (error) {
    await close()
    throw error
  }
}

// One start of the shell under an Xvfb of its own that pictures the window `args` name
// into test-results/smoke/<name> and exits. Answers { code, output, snapshot } (its path).
export async function snapshotRun(env, name, args, { screen = '1280x800', timeoutMs = 200_000 } = {}) {
  const snapshot = join(root, 'test-results', 'smoke', name)
  mkdirSync(dirname(snapshot), { recursive: true })
  rmSync(snapshot, { force: true })
  const { code, output } = await run(
    'xvfb-run',
    ['-a', '-s', `-screen 0 ${screen}x24`, binary, '--snapshot', snapshot, ...args, '--exit-after-snapshot', '--time-factor', String(TIME_FACTOR)],
    env,
    timeoutMs,
  )
  return { code, output, snapshot }
}
