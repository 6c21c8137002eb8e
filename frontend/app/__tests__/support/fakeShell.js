// A stand-in for the shell's host object: answers commands from a table of
// handlers and records every request in order.
import { vi } from 'vitest'

export function installFakeShell({ label = 'main', handlers = {} } = {}) {
  const requests = []
  const host = {
    label,
    queue: [],
    deliver(msg) {
      host.queue.push(msg)
    },
    post: vi.fn(async (text) => {
      const { cmd, args } = JSON.parse(text)
      requests.push({ cmd, args })
      const handler = handlers[cmd]
      if (!handler) return JSON.stringify({ ok: true, value: null })
      try {
        const value = await handler(args)
        return JSON.stringify({ ok: true, value: value === undefined ? null : value })
      } catch (error) {
        return JSON.stringify({ ok: false, error: String(error?.message ?? error) })
      }
    }),
  }
  window.__QUILLO_IPC__ = host
  return {
    host,
    requests,
    commands: () => requests.map((r) => r.cmd),
    // Requests of one command, or of the commands a predicate accepts.
    of: (cmd) => requests.filter((r) => (typeof cmd === 'function' ? cmd(r.cmd) : r.cmd === cmd)),
  }
}

export function removeFakeShell() {
  delete window.__QUILLO_IPC__
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0))
