/*
 * The "星秀" feed's behaviour, apart from its template: the list filled one fetch at a
 * time, a window of at most three prepared players around the current video (a software
 * HEVC player only for the current one), preloading, moves with their slide, favorites,
 * the run-wide sound, progress and the play mark. Every asynchronous step checks the
 * generation (bumped on refresh and disposal) and the item's player state before it acts,
 * so answers for disposed players or an earlier list do nothing.
 */
import { reactive } from 'vue'
import { watchPlaybackStall } from '../../../shared/media/playbackStall.js'

export const NATIVE_PREPARE_MS = 2000
export const SOFTWARE_PREPARE_MS = 12000
export const PLAY_MARK_DELAY_MS = 250
export const PRELOAD_DELAY_MS = 1200
export const FILL_RETRY_MS = 500
export const FILL_FRUITLESS_LIMIT = 4
export const INITIAL_FETCHES = 3
export const PRELOAD_ATTEMPTS = 3
export const KEY_SWITCH_MS = 220
export const SLIDE_MS = 420
export const DEFAULT_STAGE_HEIGHT = 640
const PROGRESS_STEP = 0.0005

export const LOAD_FAILED = '视频加载失败'
const PREPARE_FAILED = '加载星秀视频失败，请稍后重试'

// The desktop smoke test's diagnostic run and the end-to-end flows check how clips play and
// move, not how fast: there a preparation ends on the video's own events (its first frame or
// an error) only, as on a busy machine the engine's first frame can come after the limit and
// the clip would be dropped. The run's own deadlines bound a video that never answers.
let preparationTimed = true
export function untimePreparation() {
  preparationTimed = false
}

// Shared by every feed of the run: a refused autoplay with sound stays muted.
export const starShowSound = reactive({ muted: false, volume: 1 })

const easeOut = (t) => 1 - (1 - t) ** 3

/**
 * deps: repository ({fetchNext, favorite, unfavorite}), decidePlayback(url) -> "native" |
 * "software", nativeHevc(), detectCodec(url), createVideo(), notify ({success, error}),
 * stageHeight(), setTimeout/clearTimeout, requestFrame/cancelFrame, now().
 */
export function createStarShowFeed(deps) {
  const {
    repository,
    decidePlayback,
    nativeHevc = () => false,
    detectCodec = async () => 'unknown',
    createVideo = () => document.createElement('video'),
    notify = { success() {}, error() {} },
    stageHeight = () => DEFAULT_STAGE_HEIGHT,
    setTimeout: later = (fn, ms) => setTimeout(fn, ms),
    clearTimeout: cancel = (handle) => clearTimeout(handle),
    requestFrame = (fn) => requestAnimationFrame(fn),
    cancelFrame = (handle) => cancelAnimationFrame(handle),
    now = () => performance.now(),
    sound = starShowSound,
  } = deps

  const state = reactive({
    items: [],
    index: 0,
    loading: false,
    error: '',
    progress: 0,
    hint: true,
    playMark: false,
    playingId: null,
    active: false,
    visible: true,
    offset: 0,
    sliding: false,
    generation: 0,
    // item id -> { ready, landscape, software } of prepared items, for the template
    players: {},
    preparedCount: 0,
  })

  const players = new Map() // item id -> player state
  let fetchChain = Promise.resolve()
  let fetchCount = 0
  let started = false
  let selections = 0
  let refreshing = null
  let preloading = false
  let preloadTimer = null
  let preloadFailures = 0
  let playMarkTimer = null
  let progressFrame = null
  let slideFrame = null
  let lastKeyMoveAt = -Infinity
  let disposed = false

  const playingAllowed = () => state.active && state.visible && !disposed
  const current = () => state.items[state.index] ?? null
  const playerOf = (item) => (item ? (players.get(item.id) ?? null) : null)
  const isCurrent = (item) => current() === item
  const height = () => stageHeight() || DEFAULT_STAGE_HEIGHT

  function syncView(player) {
    if (players.get(player.item.id) === player) state.players[player.item.id] = { ready: player.ready, landscape: player.landscape, software: player.software }
    state.preparedCount = players.size
  }

  // ---- players ----

  function applySound(media) {
    if (!media) return
    media.muted = sound.muted
    media.volume = sound.volume
  }

  function startTimer(player, ms) {
    if (player.timer !== null) cancel(player.timer)
    player.timer = preparationTimed ? later(() => fail(player, new Error(LOAD_FAILED)), ms) : null
  }

  function fail(player, error) {
    if (player.settled) return
    player.settled = true
    dispose(player)
    player.reject(error)
  }

  function markReady(player, width, height) {
    if (player.settled || players.get(player.item.id) !== player) return
    cancel(player.timer)
    player.timer = null
    player.ready = true
    player.landscape = width > height
    player.settled = true
    syncView(player)
    player.resolve()
    if (player.playWhenReady) playIfDue(player.item)
    prune()
  }

  function watchNative(player, video) {
    // The engine can halt a clip whose data is all there; the watch loads it anew.
    player.unwatchStall = watchPlaybackStall(video, {
      // A move or a hidden feed while it reloaded leaves it paused.
      canResume: () => playingAllowed() && isCurrent(player.item) && players.get(player.item.id) === player && player.media === video,
      setTimer: later,
      clearTimer: cancel,
    })
    video.addEventListener('loadedmetadata', async () => {
      if (players.get(player.item.id) !== player || player.media !== video) return
      // With a picture size the first decoded frame makes it ready (loadeddata below).
      if (video.videoWidth && video.videoHeight) return
      if (nativeHevc()) return markReady(player, 0, 0)
      const codec = await detectCodec(player.item.url)
      if (players.get(player.item.id) !== player || player.media !== video || player.settled) return
      if (codec !== 'hevc') return markReady(player, 0, 0)
      // The engine read the file but shows no picture: the software player takes it.
      player.unwatchStall?.()
      stopVideo(video)
      player.media = null
      player.software = true
      startTimer(player, SOFTWARE_PREPARE_MS)
      syncView(player)
      prune()
    })
    // A file whose index reads but whose frames do not decode fails here, not later.
    video.addEventListener('loadeddata', () => {
      if (players.get(player.item.id) === player && player.media === video && video.videoWidth && video.videoHeight)
        markReady(player, video.videoWidth, video.videoHeight)
    })
    video.addEventListener('error', () => {
      if (players.get(player.item.id) === player && player.media === video && !player.ready) fail(player, new Error(LOAD_FAILED))
    })
    video.addEventListener('play', () => onPlay(player))
    video.addEventListener('pause', () => onPause(player))
  }

  function stopVideo(video) {
    video.pause()
    video.removeAttribute('src')
    video.load()
  }

  function dispose(player) {
    if (player.timer !== null) cancel(player.timer)
    player.timer = null
    player.unwatchStall?.()
    if (player.media) {
      player.media.pause?.()
      if (!player.software) stopVideo(player.media)
    }
    player.media = null
    if (players.get(player.item.id) === player) {
      players.delete(player.item.id)
      delete state.players[player.item.id]
    }
    if (state.playingId === player.item.id) state.playingId = null
    state.preparedCount = players.size
    if (!player.settled) {
      player.settled = true
      player.resolve()
    }
  }

  async function prepare(item, { play = false } = {}) {
    const existing = playerOf(item)
    if (existing) {
      await existing.pending
      if (play) {
        existing.playWhenReady = true
        playIfDue(item)
      }
      return
    }
    const generation = state.generation
    const software = (await decidePlayback(item.url)) === 'software'
    if (generation !== state.generation || !state.items.includes(item)) return
    if (playerOf(item)) return prepare(item, { play })
    // Software players exist only for the current item.
    if (software && !(play && isCurrent(item))) return
    const player = { item, ready: false, landscape: false, software, media: null, timer: null, settled: false, playWhenReady: play, unwatchStall: null }
    player.pending = new Promise((resolve, reject) => Object.assign(player, { resolve, reject }))
    // A rejection nobody awaits any more (a disposed preload) is not an error.
    player.pending.catch(() => {})
    players.set(item.id, player)
    syncView(player)
    startTimer(player, software ? SOFTWARE_PREPARE_MS : NATIVE_PREPARE_MS)
    if (!software) {
      const video = createVideo()
      video.preload = 'auto'
      video.loop = true
      video.playsInline = true
      applySound(video)
      player.media = video
      watchNative(player, video)
      video.src = item.url
    }
    return player.pending
  }

  function playIfDue(item) {
    const player = playerOf(item)
    if (!player?.ready || !player.media || !isCurrent(item) || !playingAllowed() || !player.media.paused) return
    playMedia(player)
  }

  async function playMedia(player) {
    const media = player.media
    applySound(media)
    try {
      await media.play()
    } catch (error) {
      if (error?.name !== 'NotAllowedError' || sound.muted || player.media !== media) return
      setMuted(true)
      if (isCurrent(player.item) && playingAllowed()) await Promise.resolve(media.play()).catch(() => {})
    }
  }

  function onPlay(player) {
    if (!isCurrent(player.item)) return
    state.playingId = player.item.id
    updatePlayMark()
    startProgress()
    schedulePreload()
  }

  function onPause(player) {
    if (state.playingId === player.item.id) state.playingId = null
    updatePlayMark()
  }

  // Keeps prepared only the items next to the current one, a software player only for it.
  function prune() {
    for (const player of [...players.values()]) {
      const at = state.items.indexOf(player.item)
      const near = at >= 0 && Math.abs(at - state.index) <= 1
      if (!near || (player.software && at !== state.index)) dispose(player)
    }
  }

  // ---- the software player's reports (the template mounts it for the current item) ----

  function softwareReady(itemId, media, size) {
    const player = players.get(itemId)
    if (!player?.software) return
    player.media = media
    applySound(media)
    markReady(player, size?.width ?? 0, size?.height ?? 0)
  }
  function softwareFailed(itemId) {
    const player = players.get(itemId)
    if (player?.software && !player.ready) fail(player, new Error(LOAD_FAILED))
  }

  // ---- the list ----

  function removeItem(item) {
    const at = state.items.indexOf(item)
    if (at < 0) return
    const player = playerOf(item)
    if (player) dispose(player)
    state.items.splice(at, 1)
    if (at < state.index) state.index -= 1
  }

  // One fetch at a time: each waits for the one before it.
  function fetchOne(generation, { prepareNow = false, play = false } = {}) {
    const run = fetchChain.then(async () => {
      if (generation !== state.generation) return null
      let item
      // Each fetch of a generation its own index: the list's length repeats after a
      // removal, and the same video served again would get the same id.
      const index = fetchCount++
      try {
        item = await repository.fetchNext(index)
      } catch (error) {
        if (generation === state.generation) state.error = error?.message || LOAD_FAILED
        return null
      }
      if (generation !== state.generation) return null
      state.items.push(item)
      // The list's own (reactive) copy, which every later comparison sees.
      item = state.items[state.items.length - 1]
      if (!prepareNow) return item
      try {
        await prepare(item, { play })
      } catch (error) {
        if (generation !== state.generation) return null
        removeItem(item)
        state.error = error?.message || PREPARE_FAILED
        return null
      }
      return item
    })
    fetchChain = run.catch(() => {})
    return run
  }

  function pause(ms) {
    return new Promise((resolve) => later(resolve, ms))
  }

  async function fill(generation, count) {
    let fruitless = 0
    while (generation === state.generation && state.items.length < count && fruitless < FILL_FRUITLESS_LIMIT) {
      const before = state.items.length
      await fetchOne(generation)
      if (state.items.length > before) continue
      fruitless += 1
      await pause(FILL_RETRY_MS)
    }
  }

  async function initialLoad(generation) {
    state.loading = true
    for (let attempt = 0; attempt < INITIAL_FETCHES && !state.items.length && generation === state.generation; attempt++) {
      await fetchOne(generation, { prepareNow: true, play: true })
    }
    if (generation !== state.generation) return
    state.loading = false
    if (!state.items.length) {
      if (!state.error) state.error = LOAD_FAILED
      return
    }
    await fill(generation, 3)
    if (generation === state.generation) schedulePreload()
  }

  // ---- selecting ----

  async function select(index, generation = state.generation) {
    if (generation !== state.generation) return false
    if (index !== state.index) state.hint = false
    state.index = index
    state.progress = 0
    const item = current()
    if (!item) return false
    updatePlayMark()
    const ticket = ++selections
    let failed = false
    try {
      await prepare(item, { play: true })
    } catch {
      failed = true
    }
    if (generation !== state.generation) return false
    // Moved on meanwhile: the newer selection decides.
    if (ticket !== selections) {
      if (failed) removeItem(item)
      return false
    }
    // Not current without a newer selection: a failed preload of the same item removed it,
    // and the item that slid into its place is this selection's to play.
    if (failed || !isCurrent(item) || !playerOf(item)?.ready) {
      removeItem(item)
      if (!state.items.length) {
        const fresh = await fetchOne(generation, { prepareNow: true, play: true })
        return Boolean(fresh)
      }
      return select(Math.min(Math.max(state.index, 0), state.items.length - 1), generation)
    }
    if (!isCurrent(item)) return false
    settle()
    if (state.index >= state.items.length - 2) await fill(generation, state.items.length + 2)
    if (generation !== state.generation) return false
    prune()
    schedulePreload()
    return true
  }

  // The current player plays, the others wait at their start.
  function settle() {
    for (const player of players.values()) {
      if (!player.ready || !player.media) continue
      if (isCurrent(player.item)) {
        if (playingAllowed()) playIfDue(player.item)
      } else {
        player.media.pause()
        player.media.currentTime = 0
      }
    }
    updatePlayMark()
  }

  function schedulePreload() {
    if (preloading || !playingAllowed() || preloadFailures >= PRELOAD_ATTEMPTS) return
    const now = playerOf(current())
    if (!now?.ready || !now.media || now.media.paused) return
    const next = state.items[state.index + 1]
    if (!next || playerOf(next)) return
    const generation = state.generation
    preloading = true
    preloadTimer = later(async () => {
      preloadTimer = null
      if (generation !== state.generation) return
      if (state.items[state.index + 1] !== next) {
        // The list moved on meanwhile: the item next now waits its own turn.
        preloading = false
        schedulePreload()
        return
      }
      try {
        await prepare(next, { play: false })
        preloadFailures = 0
        preloading = false
      } catch {
        if (generation !== state.generation) return
        preloadFailures += 1
        removeItem(next)
        await fill(generation, state.index + 2)
        preloading = false
        schedulePreload()
      }
    }, PRELOAD_DELAY_MS)
  }

  // ---- moving ----

  function animateOffsetToZero() {
    if (slideFrame !== null) cancelFrame(slideFrame)
    const from = state.offset
    if (from === 0) {
      state.sliding = false
      return
    }
    const start = now()
    state.sliding = true
    const step = () => {
      const t = Math.min(1, (now() - start) / SLIDE_MS)
      state.offset = from * (1 - easeOut(t))
      if (t < 1) slideFrame = requestFrame(step)
      else {
        slideFrame = null
        state.offset = 0
        state.sliding = false
      }
    }
    slideFrame = requestFrame(step)
  }

  function navigate(direction) {
    const target = state.index + direction
    if (target < 0 || target >= state.items.length) {
      animateOffsetToZero()
      return false
    }
    if (slideFrame !== null) cancelFrame(slideFrame)
    slideFrame = null
    state.offset = state.offset + direction * height()
    select(target)
    slideFrame = requestFrame(() => {
      slideFrame = null
      animateOffsetToZero()
    })
    return true
  }

  const slideTop = (at) => (at - state.index) * height() + state.offset

  // ---- keys ----

  function onKeydown(event) {
    if (!state.active || event.defaultPrevented || event.isComposing || event.metaKey || event.ctrlKey || event.altKey) return
    const target = event.target
    if (target instanceof Element && (target.matches('input, textarea, select') || target.isContentEditable)) return
    if (typeof document !== 'undefined' && document.querySelector('.dialog-frame, [aria-modal="true"]')) return
    if (event.key === ' ' || event.key === 'Spacebar') {
      event.preventDefault()
      if (event.repeat) return
      if (target instanceof HTMLButtonElement) target.blur()
      togglePlay()
      return
    }
    const direction = { ArrowDown: 1, PageDown: 1, ArrowUp: -1, PageUp: -1 }[event.key]
    if (!direction) return
    event.preventDefault()
    const at = now()
    if (at - lastKeyMoveAt < KEY_SWITCH_MS) return
    if (navigate(direction)) lastKeyMoveAt = at
  }

  function togglePlay() {
    const player = playerOf(current())
    if (!player?.ready || !player.media) return
    if (player.media.paused) {
      if (playingAllowed()) playMedia(player)
    } else player.media.pause()
  }

  // ---- favorites ----

  async function toggleFavorite(item, { quiet = false } = {}) {
    if (!item?.resourceId) return
    const was = item.favorited
    item.favorited = !was
    try {
      if (was) await repository.unfavorite(item.resourceId)
      else {
        await repository.favorite(item)
        if (!quiet) notify.success('已收藏，可在 收藏 → 星秀 查看')
      }
    } catch (error) {
      item.favorited = was
      notify.error(error?.message || (was ? '取消收藏失败' : '收藏星秀失败'))
    }
  }

  function favoriteByDoublePress(item) {
    if (item && !item.favorited) toggleFavorite(item, { quiet: true })
  }

  // ---- sound ----

  function applySoundEverywhere() {
    for (const player of players.values()) applySound(player.media)
  }
  function setMuted(muted) {
    sound.muted = Boolean(muted)
    applySoundEverywhere()
  }
  function toggleMute() {
    if (sound.muted || sound.volume === 0) {
      if (sound.volume === 0) sound.volume = 1
      setMuted(false)
    } else setMuted(true)
  }
  function setVolume(value) {
    const number = Number(value)
    const volume = Number.isFinite(number) && value !== '' && value !== null ? Math.min(1, Math.max(0, number)) : 1
    sound.volume = volume
    sound.muted = volume === 0
    applySoundEverywhere()
  }

  // ---- progress and the play mark ----

  function startProgress() {
    if (progressFrame !== null) return
    const tick = () => {
      progressFrame = null
      const player = playerOf(current())
      const media = player?.media
      if (!media || media.paused || state.playingId !== player.item.id) return
      const duration = Number(media.duration)
      if (Number.isFinite(duration) && duration > 0) {
        const value = Math.min(1, Math.max(0, Number(media.currentTime) / duration))
        if (Math.abs(value - state.progress) >= PROGRESS_STEP) state.progress = value
      }
      progressFrame = requestFrame(tick)
    }
    progressFrame = requestFrame(tick)
  }

  function updatePlayMark() {
    const player = playerOf(current())
    const due = Boolean(player?.ready) && state.playingId !== player.item.id
    if (!due) {
      if (playMarkTimer !== null) cancel(playMarkTimer)
      playMarkTimer = null
      state.playMark = false
      return
    }
    if (playMarkTimer !== null || state.playMark) return
    playMarkTimer = later(() => {
      playMarkTimer = null
      const again = playerOf(current())
      state.playMark = Boolean(again?.ready) && state.playingId !== again.item.id
    }, PLAY_MARK_DELAY_MS)
  }

  // ---- lifecycle ----

  function pauseAll() {
    for (const player of players.values()) player.media?.pause?.()
  }

  function onAllowedChange() {
    if (!playingAllowed()) {
      pauseAll()
      return
    }
    const item = current()
    if (item) prepare(item, { play: true }).catch(() => select(state.index))
  }

  function setActive(active) {
    state.active = Boolean(active)
    if (state.active && !started) {
      started = true
      initialLoad(state.generation)
      return
    }
    onAllowedChange()
  }

  function setVisible(visible) {
    state.visible = Boolean(visible)
    onAllowedChange()
  }

  function stopTimers() {
    if (preloadTimer !== null) cancel(preloadTimer)
    if (playMarkTimer !== null) cancel(playMarkTimer)
    if (progressFrame !== null) cancelFrame(progressFrame)
    if (slideFrame !== null) cancelFrame(slideFrame)
    preloadTimer = playMarkTimer = progressFrame = slideFrame = null
    preloading = false
  }

  function disposeAll() {
    for (const player of [...players.values()]) dispose(player)
  }

  // One at a time; answers whether items exist.
  function refresh() {
    refreshing ??= (async () => {
      try {
        state.generation += 1
        const generation = state.generation
        stopTimers()
        disposeAll()
        started = true
        state.items.splice(0)
        Object.assign(state, { index: 0, progress: 0, error: '', hint: true, playingId: null, playMark: false, offset: 0, sliding: false })
        preloadFailures = 0
        fetchChain = Promise.resolve()
        fetchCount = 0
        await initialLoad(generation)
        if (generation === state.generation && state.active && state.items.length) await select(0, generation)
        return state.items.length > 0
      } finally {
        refreshing = null
      }
    })()
    return refreshing
  }

  function destroy() {
    disposed = true
    state.generation += 1
    stopTimers()
    disposeAll()
  }

  // The player the backdrop draws from: the video element, or the software player's canvas.
  function currentFrameSource() {
    const player = playerOf(current())
    if (!player?.ready || !player.media) return null
    return player.software ? (player.media.frame ?? null) : player.media
  }

  return {
    state,
    sound,
    playingAllowed,
    mediaOf: (itemId) => players.get(itemId)?.media ?? null,
    isSoftware: (itemId) => Boolean(players.get(itemId)?.software),
    prepare,
    select,
    navigate,
    slideTop,
    animateOffsetToZero,
    setOffset: (px) => {
      if (slideFrame !== null) cancelFrame(slideFrame)
      slideFrame = null
      state.sliding = false
      state.offset = px
    },
    onKeydown,
    togglePlay,
    toggleFavorite,
    favoriteByDoublePress,
    toggleMute,
    setVolume,
    softwareReady,
    softwareFailed,
    softwarePlayed: (itemId) => players.has(itemId) && onPlay(players.get(itemId)),
    softwarePaused: (itemId) => players.has(itemId) && onPause(players.get(itemId)),
    setActive,
    setVisible,
    refresh,
    destroy,
    currentFrameSource,
  }
}
