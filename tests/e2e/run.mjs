// Runs the end-to-end suites in parallel workers. Each worker has its own stand-in (admin
// API on) on a free loopback port and a copy of the runtime configuration pointing at it;
// its suites run one file at a time, each under `node --test`, with QUILLO_STANDIN_PORT and
// QUILLO_STANDIN_LOCAL_RUNTIME_CONFIG naming that line (the harness hands the same line to
// the pages). Two runs on one machine never share a port.
//   node run.mjs [file.test.mjs ...]   default: every *.test.mjs here
//   QUILLO_E2E_WORKERS=N               default: half the usable cores, at least two (one on one
//                                      core), and no more than the free memory holds
// Each file's TAP output is printed whole once it ends; the last lines sum them up in TAP's
// form ("# pass N", "# fail N", ...). A file whose process fails without a failed test
// counts one failure.
import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { availableParallelism, tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { withLoopbackPort } from './harness.mjs'

// A worker's memory at its peak (the test's Chromium with two shells' pages, the shells,
// the stand-in and node): about 0.65 GiB measured in a two-client suite, with room for
// suites that play media.
const WORKER_MEMORY = 1.5 * 2 ** 30
const HERE = dirname(fileURLToPath(import.meta.url))
const STANDIN_MAIN = fileURLToPath(new URL('../../standin/main.mjs', import.meta.url))

function fail(message) {
  process.stderr.write(`e2e run: ${message}\n`)
  process.exit(2)
}

function workerCount(files) {
  const asked = process.env.QUILLO_E2E_WORKERS
  if (asked !== undefined && asked !== '') {
    const n = Number(asked)
    if (!Number.isInteger(n) || n < 1) fail(`QUILLO_E2E_WORKERS must be a positive integer, got "${asked}"`)
    return Math.min(n, files)
  }
  // Each worker is a shell, Chromium and a stand-in at once, yet mostly waits on them: it
  // averages about three quarters of a core. Two cores per worker, but two workers from
  // two cores up, so a small machine still overlaps one suite's waits with another's work.
  // A worker also holds up to WORKER_MEMORY at its peak: no more workers than the memory
  // free now takes, since a machine that swaps runs every worker slower than fewer would.
  const cores = availableParallelism()
  const byCores = Math.max(Math.min(2, cores), Math.floor(cores / 2))
  const byMemory = Math.floor(process.availableMemory() / WORKER_MEMORY)
  return Math.max(1, Math.min(files, byCores, byMemory))
}

// A stand-in on a free port; resolves with the child and its port once it listens.
function startStandin(dir) {
  const child = spawn(process.execPath, [STANDIN_MAIN], {
    // Passwords digested at scrypt's least cost: every test signs in, and the full cost
    // checks nothing more.
    env: { ...process.env, QUILLO_STANDIN_ADMIN: '1', QUILLO_STANDIN_PORT: '0', QUILLO_STANDIN_PASSWORD_HASH_COST: '2' },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  return new Promise((resolve, reject) => {
    let output = ''
    child.stdout.setEncoding('utf8').on('data', (chunk) => {
      output += chunk
      const port = /listening on http:\/\/[^:\s]+:(\d+)/.exec(output)?.[1]
      if (port) resolve({ child, port: Number(port), dir })
    })
    child.on('error', (error) => reject(new Error(`cannot start the stand-in: ${error.message}`)))
    child.on('exit', (status, signal) => reject(new Error(`the stand-in exited before it listened (${signal ?? `status ${status}`})`)))
  })
}

function stopStandin({ child }) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve()
  const stopped = new Promise((resolve) => child.on('exit', resolve))
  child.kill('SIGTERM')
  return stopped
}

// The counts of a TAP summary ("# pass 3" ...), the last of each.
function tapCounts(text) {
  const count = (name) => Number([...text.matchAll(new RegExp(`^# ${name} (\\d+)$`, 'gm'))].at(-1)?.[1] ?? 0)
  return { tests: count('tests'), pass: count('pass'), fail: count('fail'), cancelled: count('cancelled'), skipped: count('skipped'), todo: count('todo') }
}

const running = new Set()
let stopping = false

function runFile(file, env) {
  return new Promise((resolve) => {
    const started = Date.now()
    const child = spawn(process.execPath, ['--test', '--test-reporter=tap', file], { cwd: HERE, env, stdio: ['ignore', 'pipe', 'pipe'] })
    running.add(child)
    let output = ''
    child.stdout.setEncoding('utf8').on('data', (d) => (output += d))
    child.stderr.setEncoding('utf8').on('data', (d) => (output += d))
    child.on('error', (error) => (output += `\ncannot run ${file}: ${error.message}\n`))
    child.on('close', (status, signal) => running.delete(child) && resolve({ file, output, status: status ?? signal, seconds: (Date.now() - started) / 1000 }))
  })
}

const files = process.argv.slice(2).length > 0 ? process.argv.slice(2) : readdirSync(HERE).filter((f) => f.endsWith('.test.mjs'))
if (files.length === 0) fail('no suite files')
for (const file of files) if (!existsSync(join(HERE, file))) fail(`no suite file ${file} in tests/e2e/`)
// Larger files first, so a long one does not start last.
const queue = [...files].sort((a, b) => statSync(join(HERE, b)).size - statSync(join(HERE, a)).size)

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const workers = workerCount(files.length)

const standins = []
const cleanUp = async () => {
  await Promise.all(standins.map(stopStandin))
  for (const { dir } of standins) rmSync(dir, { recursive: true, force: true })
}
// Stopped from outside: no file starts after, the running ones are stopped first.
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, async () => {
    stopping = true
    await Promise.all([...running].map((child) => new Promise((resolve) => (child.once('close', resolve), child.kill('SIGTERM')))))
    await cleanUp()
    process.exit(1)
  })

try {
  for (let i = 0; i < workers; i++) standins.push(await startStandin(mkdtempSync(join(tmpdir(), 'quillo-e2e-line-'))))
} catch (error) {
  await cleanUp()
  fail(error.message)
}
process.stdout.write(`e2e run: ${files.length} files in ${workers} worker${workers === 1 ? '' : 's'}\n`)

const totals = { tests: 0, pass: 0, fail: 0, cancelled: 0, skipped: 0, todo: 0 }
async function work({ port, dir }) {
  const config = join(dir, 'runtime-config.json')
  writeFileSync(config, `${JSON.stringify(withLoopbackPort(runtime, port), null, 2)}\n`)
  const env = { ...process.env, QUILLO_STANDIN_PORT: String(port), QUILLO_STANDIN_LOCAL_RUNTIME_CONFIG: config, QUILLO_E2E_RUNNER: '1' }
  for (let file = queue.shift(); file && !stopping; file = queue.shift()) {
    const result = await runFile(file, env)
    if (stopping) return
    const counts = tapCounts(result.output)
    if (result.status !== 0 && counts.fail + counts.cancelled === 0) counts.fail += 1
    for (const key of Object.keys(totals)) totals[key] += counts[key]
    process.stdout.write(`# file ${file} (port ${port}, ${result.seconds.toFixed(1)} s, exit ${result.status})\n${result.output}`)
  }
}
await Promise.all(standins.map(work))
await cleanUp()
for (const [key, value] of Object.entries(totals)) process.stdout.write(`# ${key} ${value}\n`)
process.exit(totals.fail + totals.cancelled === 0 ? 0 : 1)
