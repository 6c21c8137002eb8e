// @vitest-environment node
import { execFile } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterAll, describe, expect, it } from 'vitest'
import { decodeRuntimeSecret } from '../../app/runtimeSecret.js'

const script = fileURLToPath(new URL('../encode-runtime-config.mjs', import.meta.url))
const dir = mkdtempSync(join(tmpdir(), 'quillo-config-'))
afterAll(() => rmSync(dir, { recursive: true, force: true }))

function run(...args) {
  return new Promise((resolve) => {
    execFile(process.execPath, [script, ...args], (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, stdout, stderr })
    })
  })
}

function file(name, content) {
  const path = join(dir, name)
  writeFileSync(path, content)
  return path
}

describe('encode-runtime-config', () => {
  it.each([
    ['LF', '{\n  "api": "https://example.invalid",\n  "名称": "奎洛"\n}\n'],
    ['CRLF with a byte order mark', '\uFEFF{\r\n  "api": "https://example.invalid",\r\n  "名称": "奎洛"\r\n}\r\n'],
  ])('prints one line that decodes to the compact JSON (%s)', async (_, content) => {
    const { code, stdout } = await run(file(`config-${content.length}.json`, content))
    expect(code).toBe(0)
    expect(stdout).toMatch(/^[0-9a-f]+\n$/)
    expect(decodeRuntimeSecret(stdout)).toBe('{"api":"https://example.invalid","名称":"奎洛"}')
  })

  it.each([
    ['no argument', [], 2],
    ['a missing file', [join(dir, 'absent.json')], 1],
    ['invalid JSON', [file('bad.json', '{"a": ')], 1],
  ])('fails on %s without printing a payload', async (_, args, expected) => {
    const { code, stdout, stderr } = await run(...args)
    expect(code).toBe(expected)
    expect(stdout).toBe('')
    expect(stderr).not.toBe('')
  })
})
