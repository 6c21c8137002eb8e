// Processes for the smoke suites: a program run to its end (its exit code, its two streams
// and both interleaved in arrival order; with a time limit, scaled to the machine, it is
// killed when it runs over),
// long-running ones in their own process group, and polling for a condition.
import { spawn } from 'node:child_process'
import { accessSync, constants } from 'node:fs'
import { delimiter, join } from 'node:path'
import { eventually, scaled } from '../waiting.mjs'

export function run(command, args, env, timeoutMs) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] })
    let stdout = ''
    let stderr = ''
    let output = ''
    child.stdout.on('data', (d) => ((stdout += d), (output += d)))
    child.stderr.on('data', (d) => ((stderr += d), (output += d)))
    const timer = timeoutMs ? setTimeout(() => child.kill('SIGKILL'), scaled(timeoutMs)) : null
    const done = (code, extra = '') => {
      if (timer) clearTimeout(timer)
      resolve({ code, stdout, stderr: stderr + extra, output: output + extra })
    }
    child.on('error', (error) => done(-1, error.message))
    child.on('close', (code) => done(code))
  })
}

export function onPath(name) {
  return (process.env.PATH ?? '').split(delimiter).some((dir) => {
    try {
      accessSync(join(dir, name), constants.X_OK)
      return true
    } catch {
      return false
    }
  })
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// Polls `probe` until it returns a value other than undefined/false, within the scaled
// `timeoutMs` (the suites' shared eventually).
export function waitFor(what, probe, timeoutMs, details = () => '') {
  return eventually(probe, (value) => value !== undefined && value !== false, what, { timeout: timeoutMs, details })
}

// A long-running process in its own process group, so that its helpers end with it.
export function start(command, args, env, extraStdio = []) {
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe', ...extraStdio] })
  child.output = ''
  child.stdout.on('data', (d) => (child.output += d))
  child.stderr.on('data', (d) => (child.output += d))
  child.exited = new Promise((resolve) => {
    child.on('error', (error) => {
      child.output += `\n${error.message}`
      resolve()
    })
    child.on('exit', () => resolve())
  })
  return child
}

export async function stopGroup(child) {
  if (!child?.pid || child.exitCode !== null || child.signalCode !== null) return
  try {
    process.kill(-child.pid, 'SIGTERM')
  } catch {
    return
  }
  const timer = setTimeout(() => {
    try {
      process.kill(-child.pid, 'SIGKILL')
    } catch {
      // Gone already.
    }
  }, 3000)
  await child.exited
  clearTimeout(timer)
}
