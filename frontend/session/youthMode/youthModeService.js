/*
 * The page's mirror of the account's youth-mode status. While the page is visible, youth
 * mode is on and the account is not locked, the time is counted and reported in
 * heartbeats; the status is refreshed regularly so that a lock (or its end) shows
 * without a reload. A generation number guards every answer: one that arrives after a
 * reset is dropped.
 */
import { computed, readonly, ref, shallowRef } from 'vue'
import { emit, isDesktopShell, listen } from '../../app/bridge/index.js'
import { MINOR_MODE_STATUS_EVENT } from '../../app/events.js'
import { StorageKeys, chatUserKey, storage } from '../../app/storage.js'
import { DEFAULT_YOUTH_STATUS, LockReason, youthRepository } from './youthRepository.js'
import { localDayText } from './youthTexts.js'

export const REFRESH_SECONDS = 60
export const MAX_HEARTBEAT_SECONDS = 90
export const PROMPT_DAY_KEY = 'minor_mode_prompt_day_v1'
export const FORCED_NOTICE_KEY = 'minor_mode_forced_notice_v1'

const clamp = (value, low, high) => Math.min(high, Math.max(low, value))

const broadcastInShell = (payload) => {
  if (!isDesktopShell()) return
  emit(MINOR_MODE_STATUS_EVENT, payload).catch(() => {})
}

export function createYouthModeService({
  repository = youthRepository,
  store = storage,
  doc = typeof document === 'undefined' ? null : document,
  now = () => Date.now(),
  setTimer = (step, ms) => setTimeout(step, ms),
  clearTimer = (timer) => clearTimeout(timer),
  broadcast = broadcastInShell,
} = {}) {
  const status = shallowRef(DEFAULT_YOUTH_STATUS)
  const loaded = ref(false)
  const restricted = computed(() => status.value.enabled)
  const locked = computed(() => status.value.enabled && status.value.lockReason !== LockReason.none)
  let visible = true
  let intervalStart = null
  let timer = null
  let started = false
  let generation = 0
  let lastBroadcast = null

  const counting = () => visible && restricted.value && !locked.value
  const markerKey = (key) => chatUserKey(key, store.get(StorageKeys.imUserId) ?? '')

  function stopTimer() {
    if (timer !== null) clearTimer(timer)
    timer = null
  }

  function schedule() {
    stopTimer()
    if (!loaded.value || !restricted.value || !visible) return
    let seconds = REFRESH_SECONDS
    const left = status.value.remainingSeconds
    if (counting() && left < REFRESH_SECONDS) seconds = clamp(left, 1, REFRESH_SECONDS) + 1
    timer = setTimer(refresh, seconds * 1000)
  }

  function apply(next) {
    status.value = next
    loaded.value = true
    if (!counting()) intervalStart = null
    else intervalStart ??= now()
    schedule()
    if (next.enabled !== lastBroadcast) {
      lastBroadcast = next.enabled
      try {
        broadcast({ enabled: next.enabled })
      } catch {
        // Popups catch up on their next load.
      }
    }
    return next
  }

  // Runs `request` and applies its status unless a reset came in between.
  async function applied(request) {
    const mine = generation
    const next = await request()
    return mine === generation ? apply(next) : next
  }

  // From the timer, or at once when the page hides (the pending timer goes then).
  async function refresh() {
    stopTimer()
    if (!loaded.value || !restricted.value) return
    const mine = generation
    let request = () => repository.status()
    if (counting()) {
      const elapsed = intervalStart === null ? 0 : clamp(Math.floor((now() - intervalStart) / 1000), 0, MAX_HEARTBEAT_SECONDS)
      intervalStart = now()
      if (elapsed > 0) request = () => repository.heartbeat(elapsed)
    }
    try {
      const next = await request()
      if (mine === generation) apply(next)
    } catch {
      if (mine === generation) schedule()
    }
  }

  function onVisibilityChange() {
    const nowVisible = doc.visibilityState !== 'hidden'
    if (nowVisible === visible) return
    if (nowVisible) {
      visible = true
      if (loaded.value) load().catch(() => schedule())
      return
    }
    // The seconds counted so far go out before counting stops.
    refresh()
    visible = false
    intervalStart = null
    stopTimer()
  }

  function load() {
    return applied(() => repository.status())
  }

  function start() {
    if (!started) {
      started = true
      doc?.addEventListener('visibilitychange', onVisibilityChange)
      visible = doc ? doc.visibilityState !== 'hidden' : true
    }
    return load()
  }

  function reset() {
    generation += 1
    stopTimer()
    doc?.removeEventListener('visibilitychange', onVisibilityChange)
    started = false
    visible = true
    status.value = DEFAULT_YOUTH_STATUS
    loaded.value = false
    intervalStart = null
    lastBroadcast = null
  }

  return {
    status: readonly(status),
    loaded: readonly(loaded),
    restricted,
    locked,
    start,
    load,
    reset,
    enable: (password, confirmation) => applied(() => repository.enable(password, confirmation)),
    disable: (password) => applied(() => repository.disable(password)),
    unlock: (password) => applied(() => repository.unlock(password)),
    requestReset: (code) => applied(() => repository.requestReset(code)),
    sendResetSmsCode: () => repository.sendResetSmsCode(),
    shouldShowDailyPrompt() {
      const current = status.value
      return loaded.value && !current.enabled && current.promptEnabled && store.get(markerKey(PROMPT_DAY_KEY)) !== localDayText(now())
    },
    markDailyPromptShown: () => store.set(markerKey(PROMPT_DAY_KEY), localDayText(now())),
    shouldShowForcedNotice() {
      const current = status.value
      return loaded.value && current.forced && !current.passwordSet && !store.get(markerKey(FORCED_NOTICE_KEY))
    },
    markForcedNoticeShown: () => store.set(markerKey(FORCED_NOTICE_KEY), '1'),
  }
}

export const youthModeService = createYouthModeService()

/*
 * For popup windows, which run no service: the status's `enabled` once loaded, then, in
 * the desktop shell, each one the main window broadcasts. Answers the unsubscribe.
 */
export function subscribeYouthModeStatus(callback, { repository = youthRepository, listenBus = isDesktopShell() ? listen : null } = {}) {
  let active = true
  let stopListening = null
  repository.status().then(
    (current) => active && callback(current.enabled),
    () => {},
  )
  if (listenBus) {
    Promise.resolve(listenBus(MINOR_MODE_STATUS_EVENT, (event) => active && callback(event?.payload?.enabled === true)))
      .then((stop) => (active ? (stopListening = stop) : stop?.()))
      .catch(() => {})
  }
  return () => {
    active = false
    stopListening?.()
    stopListening = null
  }
}
