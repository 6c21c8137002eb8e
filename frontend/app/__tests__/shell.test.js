// The page's own shell commands against the dispatcher's table in the shell's source:
// a misspelt or removed command fails here instead of at run time.
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../test/fakeShell.js'

const DISPATCHER = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'src', 'lib', 'commands.cpp')

afterEach(removeFakeShell)

describe('shell commands', () => {
  it('names only commands the shell dispatches, each from one function', async () => {
    const dispatched = new Set([...readFileSync(DISPATCHER, 'utf8').matchAll(/\{"([a-z0-9_]+)", Mode::/g)].map((m) => m[1]))
    expect(dispatched.size).toBeGreaterThan(30)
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
