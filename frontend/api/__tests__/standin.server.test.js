// @vitest-environment node
// The stand-in marketplace itself: what the page's tests rely on it for.
import { spawn } from 'node:child_process'
import { randomBytes } from 'node:crypto'
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { publicKeyBase64 } from '../../../standin/crypto.mjs'
import { ensurePrivateKey, syncPublicKey } from '../../../standin/keys.mjs'
import { settingsFromEnv } from '../../../standin/settings.mjs'
import { scaled } from '../../../tests/waiting.mjs'
import { DEMO_PASSWORD, startStandin, testKeyPair } from '../../test/standin.js'

const MAIN = fileURLToPath(new URL('../../../standin/main.mjs', import.meta.url))

describe('stand-in over HTTP', () => {
  let standin
  beforeAll(async () => {
    standin = await startStandin({ uploadLimitBytes: 1024, storedFilesLimitBytes: 1500 })
  })
  afterAll(() => standin.close())

  it('lets allowed origins read its answers and the encryption header, and no others', async () => {
    const allowed = await fetch(`${standin.origin}/health`, { headers: { Origin: 'app://localhost' } })
    expect(allowed.headers.get('access-control-allow-origin')).toBe('app://localhost')
    expect(allowed.headers.get('access-control-expose-headers')).toBe('response-encrypt')
    const foreign = await fetch(`${standin.origin}/health`, { headers: { Origin: 'https://evil.example' } })
    expect(foreign.headers.get('access-control-allow-origin')).toBeNull()
    // Without an origin too, so a cached answer is never served to a page's cross-origin read.
    for (const answer of [allowed, foreign, await fetch(`${standin.origin}/health`)]) expect(answer.headers.get('vary')).toBe('Origin')
    const preflight = await fetch(`${standin.origin}/auth/login`, {
      method: 'OPTIONS',
      headers: { Origin: 'http://app.localhost', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'isencrypt, encrypt-key' },
    })
    expect(preflight.status).toBe(204)
    expect(preflight.headers.get('access-control-allow-headers')).toContain('encrypt-key')
    expect(preflight.headers.get('access-control-allow-headers')).toContain('response-encrypt')
  })

  it('answers a malformed encryption key with one plain refusal', async () => {
    for (const key of ['%%%', 'AAAA', randomBytes(256).toString('base64')]) {
      const response = await fetch(`${standin.origin}/auth/login`, { method: 'POST', headers: { 'encrypt-key': key, isEncrypt: 'true' }, body: '"x"' })
      expect(response.status).toBe(400)
      expect(await response.json()).toEqual({ code: 400, msg: '请求密钥无效', data: null })
    }
  })

  it('refuses uploads without a token, too large or without a file', async () => {
    const post = (form, token) =>
      fetch(`${standin.origin}/app/resource/oss/upload`, { method: 'POST', body: form, headers: token ? { Authorization: `Bearer ${token}` } : {} })
    const form = (name, size, type = 'text/html', fileName = '../../x.html') => {
      const data = new FormData()
      data.append(name, new Blob([new Uint8Array(size)], { type }), fileName)
      return data
    }
    expect(await (await post(form('file', 10))).json()).toMatchObject({ code: 401 })

    const token = await loginToken(standin)
    const tooLarge = await post(form('file', 4096), token)
    expect(tooLarge.status).toBe(413)
    // Streamed, without a declared length, past the limit and its 64 KiB framing allowance:
    // the refusal still arrives.
    const streamed = await fetch(`${standin.origin}/app/resource/oss/upload`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'multipart/form-data; boundary=b' },
      body: new Blob([new Uint8Array(256 * 1024)]).stream(),
      duplex: 'half',
    })
    expect(streamed.status).toBe(413)
    expect(streamed.headers.get('connection')).toBe('close')
    expect(await streamed.json()).toEqual({ code: 413, msg: '请求体过大', data: null })
    expect(await (await post(form('other', 10), token)).json()).toEqual({ code: 400, msg: '缺少参数 file', data: null })

    const stored = await (await post(form('file', 10), token)).json()
    expect(stored.data.fileName).toBe('x.html')
    const file = await fetch(stored.data.url)
    expect(file.headers.get('content-type')).toBe('application/octet-stream')
    expect(file.headers.get('x-content-type-options')).toBe('nosniff')

    // Script-capable images go out as downloads; raster ones inline; every answer sandboxed.
    for (const [type, fileName, served, disposition] of [
      ['image/svg+xml', 'x.svg', 'application/octet-stream', 'attachment'],
      ['image/png', 'x.png', 'image/png', 'inline'],
    ]) {
      const upload = await (await post(form('file', 10, type, fileName), token)).json()
      const answer = await fetch(upload.data.url)
      expect(answer.headers.get('content-type')).toBe(served)
      expect(answer.headers.get('content-disposition')).toMatch(new RegExp(`^${disposition};`))
      expect(answer.headers.get('content-security-policy')).toBe("default-src 'none'; sandbox")
    }
    expect(file.headers.get('content-disposition')).toMatch(/^attachment;/)
    expect((await fetch(`${standin.origin}/files/1/none`)).headers.get('content-security-policy')).toBe("default-src 'none'; sandbox")
  })

  it('keeps uploads up to its byte cap, dropping the oldest first', async () => {
    const token = await loginToken(standin)
    const upload = async () => {
      const data = new FormData()
      data.append('file', new Blob([new Uint8Array(600)], { type: 'image/png' }), 'a.png')
      const response = await fetch(`${standin.origin}/app/resource/oss/upload`, { method: 'POST', body: data, headers: { Authorization: `Bearer ${token}` } })
      return (await response.json()).data.url
    }
    const urls = [await upload(), await upload(), await upload()]
    const statuses = await Promise.all(urls.map(async (url) => (await fetch(url)).status))
    expect(statuses).toEqual([404, 200, 200])
  })
})

async function loginToken(standin) {
  const { JSEncrypt } = await import('jsencrypt')
  const { aesEncrypt } = await import('../../../standin/crypto.mjs')
  const key = 'k'.repeat(32)
  const rsa = new JSEncrypt()
  rsa.setPublicKey(`-----BEGIN PUBLIC KEY-----\n${testKeyPair().publicKeyBase64}\n-----END PUBLIC KEY-----`)
  const body = JSON.stringify({ username: 'demo', password: DEMO_PASSWORD, grantType: 'frontendPassword', clientId: 'quillo-windows-test' })
  const response = await fetch(`${standin.origin}/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', isEncrypt: 'true', 'encrypt-key': rsa.encrypt(Buffer.from(key).toString('base64')) },
    body: JSON.stringify(aesEncrypt(Buffer.from(key), body)),
  })
  return (await response.json()).data.access_token
}

describe('stand-in pieces', () => {
  it('reads multipart bodies and refuses malformed ones', async () => {
    const standin = await startStandin()
    try {
      const token = await loginToken(standin)
      const upload = (body, contentType = 'multipart/form-data; boundary=b1') =>
        fetch(`${standin.origin}/app/resource/oss/upload`, {
          method: 'POST',
          body,
          headers: { Authorization: `Bearer ${token}`, 'Content-Type': contentType },
        }).then((r) => r.json())
      // File bytes that look like a line break and a delimiter stay file bytes.
      const body = Buffer.from(
        '--b1\r\nContent-Disposition: form-data; name="file"; filename="a.png"\r\nContent-Type: image/png\r\n\r\n\x00\r\n--\x01\r\n--b1--\r\n',
        'latin1',
      )
      const stored = await upload(body)
      expect([stored.code, stored.data.fileName]).toEqual([200, 'a.png'])
      const file = await fetch(stored.data.url)
      expect(file.headers.get('content-type')).toBe('image/png')
      expect(Buffer.from(await file.arrayBuffer()).toString('latin1')).toBe('\x00\r\n--\x01')

      const format = { code: 400, msg: '上传内容格式错误，应为 multipart/form-data 字段 file', data: null }
      expect(await upload(body, 'multipart/form-data')).toEqual(format)
      expect(await upload(body.subarray(0, 40))).toEqual(format)
    } finally {
      await standin.close()
    }
  })

  it('makes its private key once, readable by its owner only, and writes the public half into the runtime configuration', () => {
    const dir = mkdtempSync(join(tmpdir(), 'standin-keys-'))
    const keyPath = join(dir, 'keys', 'rsa.pem')
    const first = ensurePrivateKey(keyPath)
    expect(statSync(keyPath).mode & 0o777).toBe(0o600)
    expect(ensurePrivateKey(keyPath)).toBe(first)

    const templatePath = join(dir, 'runtime.json')
    const outputPath = join(dir, 'local', 'runtime.json')
    const layout = '{\n  "baseUrls": ["http://127.0.0.1:18080"],\n  "rsaPublicKeyBase64": ""\n}\n'
    writeFileSync(templatePath, layout)
    const publicKey = publicKeyBase64(first)
    expect(syncPublicKey(templatePath, outputPath, publicKey)).toBe(true)
    expect(readFileSync(outputPath, 'utf8')).toBe(layout.replace('""', JSON.stringify(publicKey)))
    expect(readFileSync(templatePath, 'utf8')).toBe(layout)
    expect(syncPublicKey(templatePath, outputPath, publicKey)).toBe(false)
  })

  it('refuses a port that is not one; 0 asks for any free port', () => {
    for (const given of ['abc', '70000', '-1', '00']) expect(() => settingsFromEnv({ QUILLO_STANDIN_PORT: given }), given).toThrow('QUILLO_STANDIN_PORT')
    expect(settingsFromEnv({}).port).toBe(18080)
    expect(settingsFromEnv({ QUILLO_STANDIN_PORT: '0' }).port).toBe(0)
  })

  // A new process that makes its own key: more than one test's usual time.
  it('runs as a program on the given port and stops cleanly on SIGTERM', { timeout: scaled(30_000) }, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'standin-run-'))
    const configPath = join(dir, 'runtime.json')
    const localConfigPath = join(dir, 'local-runtime.json')
    writeFileSync(configPath, JSON.stringify({ baseUrls: [], baseUrlProbePath: '/ping', rsaPublicKeyBase64: '' }))
    const port = await freePort()
    const child = spawn(process.execPath, [MAIN], {
      env: {
        ...process.env,
        QUILLO_STANDIN_PORT: String(port),
        QUILLO_STANDIN_PRIVATE_KEY: join(dir, 'key.pem'),
        QUILLO_STANDIN_RUNTIME_CONFIG: configPath,
        QUILLO_STANDIN_LOCAL_RUNTIME_CONFIG: localConfigPath,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    let output = ''
    child.stdout.on('data', (chunk) => (output += chunk))
    child.stderr.on('data', (chunk) => (output += chunk))
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })))

    await expect.poll(() => output, { timeout: scaled(10_000) }).toContain(`listening on http://127.0.0.1:${port}`)
    const probe = await fetch(`http://127.0.0.1:${port}/ping`)
    expect(probe.status).toBe(200)
    expect(JSON.parse(readFileSync(localConfigPath, 'utf8')).rsaPublicKeyBase64).toBe(publicKeyBase64(readFileSync(join(dir, 'key.pem'), 'utf8')))

    child.kill('SIGTERM')
    await expect(exited).resolves.toEqual({ code: 0, signal: null })
    expect(output).toContain('standin: stopped')
  })
})

function freePort() {
  return new Promise((resolve) => {
    const server = createServer()
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
  })
}
