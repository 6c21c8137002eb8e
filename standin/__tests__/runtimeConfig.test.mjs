// The local runtime configuration the stand-in writes for the build: its key, and its
// loopback lines on the port the stand-in is asked to listen on.
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, describe, it } from 'node:test'
import { fileURLToPath } from 'node:url'
import { promisify } from 'node:util'

const MAIN = fileURLToPath(new URL('../main.mjs', import.meta.url))
const run = promisify(execFile)

const TEMPLATE = {
  baseUrls: ['http://127.0.0.1:18080', 'https://api.quillo.example'],
  baseUrlProbePath: '/health',
  rsaPublicKeyBase64: '',
  imSocketUrl: 'ws://127.0.0.1:18080/im/socket',
  weatherBaseUrl: 'http://127.0.0.1:18080',
  weatherIconBaseUrl: 'https://icons.quillo.example',
}

describe('the local runtime configuration', () => {
  const dir = mkdtempSync(join(tmpdir(), 'standin-runtime-'))
  after(() => rmSync(dir, { recursive: true, force: true }))
  const template = join(dir, 'template.json')
  const local = join(dir, 'local.json')
  writeFileSync(template, `${JSON.stringify(TEMPLATE, null, 2)}\n`)

  const prepare = (port) =>
    run(process.execPath, [MAIN, '--prepare'], {
      env: {
        ...process.env,
        QUILLO_STANDIN_PORT: port,
        QUILLO_STANDIN_PRIVATE_KEY: join(dir, 'key.pem'),
        QUILLO_STANDIN_RUNTIME_CONFIG: template,
        QUILLO_STANDIN_LOCAL_RUNTIME_CONFIG: local,
      },
    }).then(() => JSON.parse(readFileSync(local, 'utf8')))

  it('points the loopback lines at the asked port and leaves the others; 0 keeps the template', async () => {
    for (const [port, line] of [
      ['18555', 18555],
      ['18080', 18080],
      ['19001', 19001],
      ['0', 18080],
      ['', 18080],
    ]) {
      const written = await prepare(port)
      assert.deepEqual(
        [written.baseUrls, written.imSocketUrl, written.weatherBaseUrl, written.weatherIconBaseUrl],
        [
          [`http://127.0.0.1:${line}`, 'https://api.quillo.example'],
          `ws://127.0.0.1:${line}/im/socket`,
          `http://127.0.0.1:${line}`,
          'https://icons.quillo.example',
        ],
        `QUILLO_STANDIN_PORT=${port}`,
      )
      assert.match(written.rsaPublicKeyBase64, /^[A-Za-z0-9+/]{200,}={0,2}$/)
      assert.equal(written.baseUrlProbePath, '/health')
    }
  })
})
