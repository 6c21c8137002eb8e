/*
 * The toast stack every view reports short results through: at most three at
 * once, newest last, one placement for the whole stack. Each toast is also said through
 * the live regions, an error at once.
 */
import { reactive } from 'vue'
import { announce } from './liveAnnouncer.js'

export const MAX_STACK = 3
export const DEFAULT_DURATION_MS = 2000
export const MIN_DURATION_MS = 600
export const TOAST_PLACEMENTS = Object.freeze(['bottom-center', 'top-center', 'top-right'])

const state = reactive({ items: [], placement: 'bottom-center' })
const timers = new Map()
let nextId = 1

function cancelTimer(id) {
  const timer = timers.get(id)
  if (timer !== undefined) clearTimeout(timer)
  timers.delete(id)
}

function startTimer(id, durationMs) {
  cancelTimer(id)
  timers.set(
    id,
    setTimeout(() => remove(id), durationMs),
  )
}

function remove(id) {
  cancelTimer(id)
  const index = state.items.findIndex((item) => item.id === id)
  if (index !== -1) state.items.splice(index, 1)
}

function setPlacement(placement) {
  if (TOAST_PLACEMENTS.includes(placement)) state.placement = placement
}

function push(kind, message, options = {}) {
  const text = String(message ?? '').trim()
  if (text === '') return null
  announce(text, { assertive: kind === 'error' })
  if (options.placement) setPlacement(options.placement)
  const requested = options.durationMs == null ? DEFAULT_DURATION_MS : Number(options.durationMs)
  const durationMs = Math.max(MIN_DURATION_MS, Number.isFinite(requested) ? requested : DEFAULT_DURATION_MS)
  const showing = state.items.find((item) => item.kind === kind && item.message === text)
  if (showing) {
    showing.durationMs = durationMs
    startTimer(showing.id, durationMs)
    return showing.id
  }
  const record = { id: nextId++, message: text, kind, durationMs }
  state.items.push(record)
  while (state.items.length > MAX_STACK) {
    const oldest = state.items.shift()
    cancelTimer(oldest.id)
  }
  startTimer(record.id, durationMs)
  return record.id
}

export const toast = {
  state,
  success: (message, options) => push('success', message, options),
  error: (message, options) => push('error', message, options),
  warning: (message, options) => push('warning', message, options),
  info: (message, options) => push('info', message, options),
  setPlacement,
  remove,
}
