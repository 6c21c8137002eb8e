// A stand-in for the shell's host object (window.__QUILLO_IPC__), the one the page's
// tests use. Commands are answered from `handlers` (cmd -> (args) -> value; a throw
// becomes the shell's error text; a command without a handler answers null), or,
// to shape the raw answer itself, by `reply(request)`, which returns an envelope
// object or the answer's text. Every request is recorded in order.
import { vi } from 'vitest'

export function installFakeShell({ label = 'main', handlers = {}, reply, queue = [] } = {}) {
  const requests = []
  const answer = async (request) => {
    if (reply) {
      const raw = await reply(request)
      return typeof raw === 'string' ? raw : JSON.stringify(raw)
    }
    const handler = handlers[request.cmd]
    if (!handler) return JSON.stringify({ ok: true, value: null })
    try {
      const value = await handler(request.args)
      return JSON.stringify({ ok: true, value: value === undefined ? null : value })
    } catch (error) {
      return JSON.stringify({ ok: false, error: String(error?.message ?? error) })
    }
  }
  const host = {
    label,
    queue,
    deliver(msg) {
      host.queue.push(msg)
    },
    post: vi.fn(async (text) => {
      const request = JSON.parse(text)
      requests.push(request)
      return answer(request)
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
