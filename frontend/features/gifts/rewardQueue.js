// The reward queue: at most three visuals wait, the oldest dropped first; one reward
// plays at a time and ending it starts the next. Every visual passes the host rule
// on its way in, whoever queued it.
import { shallowRef } from 'vue'
import { withAllowedMedia } from './rewardVisuals.js'

export const MAX_QUEUED = 3
export const REWARD_ANIMATION_TIMEOUT_MS = 6000
export const REWARD_ANIMATION_GRACE_MS = 1500
export const REWARD_IMAGE_DURATION_MS = 1800

// The reward playing now: { id, visual } or null.
export const currentReward = shallowRef(null)
const waiting = []
let nextId = 1

export const queuedRewardCount = () => waiting.length

function startNext() {
  const visual = waiting.shift()
  currentReward.value = visual ? { id: nextId++, visual } : null
}

export function playReward(visual) {
  const kept = withAllowedMedia(visual)
  if (!kept || !String(kept.name ?? '').trim()) return
  waiting.push(Object.freeze(kept))
  while (waiting.length > MAX_QUEUED) waiting.shift()
  if (!currentReward.value) startNext()
}

export function finishReward(id) {
  if (currentReward.value?.id === id) startNext()
}

export function clearRewardQueue() {
  waiting.length = 0
  currentReward.value = null
}

/**
 * The timers of one reward, as the overlay runs them. `mode` is "svga" while the movie
 * may still play, else "picture". handlers: { finish(), showPicture() }.
 */
export function createRewardTimers(visual, { finish, showPicture }, timers = globalThis) {
  let timer = null
  let mode = visual?.svgaUrl ? 'svga' : 'picture'
  let done = false

  const arm = (ms, action) => {
    if (timer !== null) timers.clearTimeout(timer)
    timer = timers.setTimeout(() => {
      timer = null
      action()
    }, ms)
  }
  const end = () => {
    if (done) return
    done = true
    stop()
    finish()
  }
  const toPicture = () => {
    if (done || mode === 'picture') return
    mode = 'picture'
    showPicture()
    arm(REWARD_IMAGE_DURATION_MS, end)
  }
  function stop() {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
  }

  if (mode === 'svga') arm(REWARD_ANIMATION_TIMEOUT_MS, toPicture)
  else arm(REWARD_IMAGE_DURATION_MS, end)

  return {
    get mode() {
      return mode
    },
    // The movie loaded: it ends after its duration (6000 ms when unknown) plus the grace.
    loaded(durationMs) {
      if (done || mode !== 'svga') return
      const duration = Number.isFinite(durationMs) && durationMs > 0 ? durationMs : REWARD_ANIMATION_TIMEOUT_MS
      arm(duration + REWARD_ANIMATION_GRACE_MS, end)
    },
    finished: () => {
      if (mode === 'svga') end()
    },
    failed: toPicture,
    stop,
  }
}

export const MAX_WIDTH = 720
export const MAX_HEIGHT_FACTOR = 0.62

// The stage: as wide as the window allows up to 720 pixels, at most 0.62 of its height.
export function rewardStageSize(windowWidth, windowHeight, aspectRatio = 1) {
  const a = Number.isFinite(aspectRatio) && aspectRatio > 0 ? aspectRatio : 1
  let width = Math.min(windowWidth, MAX_WIDTH)
  let height = width / a
  const limit = windowHeight * MAX_HEIGHT_FACTOR
  if (height > limit) {
    height = limit
    width = height * a
  }
  return { width: Math.round(width), height: Math.round(height) }
}
