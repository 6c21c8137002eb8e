// The page's own shell commands against the command tables in the shell's source:
// a misspelt or removed command fails here instead of at run time.
import { readFileSync, readdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../test/fakeShell.js'

const SOURCES = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'src')

// Every subsystem exports its table of {"name", mode, body} records.
function dispatchedCommands() {
  const files = readdirSync(SOURCES, { recursive: true }).filter((file) => String(file).endsWith('.cpp'))
  const records = /\{\s*"([a-z0-9_]+)",\s*(?:platform::CommandMode::)?(?:Sync|Task|Network),/g
  return new Set(files.flatMap((file) => [...readFileSync(join(SOURCES, String(file)), 'utf8').matchAll(records)].map((m) => m[1])))
}

afterEach(removeFakeShell)

describe('shell commands', () => {
  it('names only commands the shell dispatches, each from one function', async () => {
    const dispatched = dispatchedCommands()
    expect(dispatched.size).toBe(36)
    vi.resetModules()
    const shell = installFakeShell()
    const commands = await import('../shell.js')
    const sent = []
    for (const call of Object.values(commands)) {
      const before = shell.requests.length
      await call('x', 'y')
      expect(shell.requests.length - before).toBe(1)
      sent.push(shell.requests.at(-1).cmd)
    }
    expect(sent.filter((cmd) => !dispatched.has(cmd))).toEqual([])
    expect(new Set(sent).size).toBe(sent.length)
  })
})
