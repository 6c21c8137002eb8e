// The desktop smoke test's walk of popup "starshow": the community section's "星秀" tab
// pressed as a user would, and how its videos play logged through the shell.
import { until } from '../../app/testHooks.js'
import { frontendDebugLog } from '../../app/shell.js'
import { hevcDecision } from '../../shared/media/hevcDecision.js'

const WAIT_MS = 30_000
// Starting a decoder on a small machine whose cores other builds keep busy can take
// minutes; the wait ends as soon as the clip plays, so this only bounds a player that
// hangs. It grows by the shell's time factor, as the shell's deadline and the test's do.
const PLAYBACK_WAIT_MS = 150_000
const PLAYED_SECONDS = 0.3

const feedElement = () => document.querySelector('[data-testid="star-show"]')
const currentSlide = () => feedElement()?.querySelector('[data-testid="star-show-current"]') ?? null

// What the feed shows of its current video: the slide's and the feed's marks, and the
// element that plays it (its own video element, or the software player).
function currentState() {
  const feed = feedElement()
  const slide = currentSlide()
  const video = slide?.querySelector('video') ?? null
  return {
    index: Number(feed?.dataset.index ?? -1),
    item: slide?.dataset.itemId ?? '',
    ready: slide?.dataset.ready ?? '',
    software: slide?.dataset.software ?? '',
    playing: feed?.dataset.playing ?? '',
    softwarePlayer: Boolean(slide?.querySelector('[data-testid="hevc-player"]')),
    nativeHevc: hevcDecision.hasNativeHevc(),
    clip: video ? new URL(video.currentSrc || video.src, location.href).pathname.split('/').pop() : '',
    currentTime: video?.currentTime ?? 0,
    videoWidth: video?.videoWidth ?? 0,
    videoHeight: video?.videoHeight ?? 0,
    paused: video?.paused ?? true,
    error: video?.error?.code ?? null,
  }
}

// The video at `index` is ready, the feed plays it, and (in its own element) its time runs
// and its pictures came through: the engine can report a clip's time before its decoder
// gave the first picture (the picture size stays 0 until then).
function playingAt(index) {
  const state = currentState()
  if (state.index !== index || state.ready !== 'true' || !state.item || state.playing !== state.item) return null
  if (state.software === 'true') return state
  return !state.paused && state.currentTime >= PLAYED_SECONDS && state.videoWidth > 0 && state.videoHeight > 0 ? state : null
}

// The "星秀" tab in the gtk shell (the desktop smoke test): the community section and its
// tab are pressed as a user would, the clips prepared without the feed's time limit (the
// test checks how they play, not how fast). Once the first video plays and the next one
// is prepared, the first one's state is logged and main is pictured ("main" answered).
// Every key the page then receives is logged ("star show: key ArrowDown"); the test
// presses ArrowDown, and once the next video plays its state is logged too
// ("star show: next {...}"), or the wait's end.
export async function showStarShow(_name, { timeFactor = 1 } = {}) {
  const log = (line) => frontendDebugLog(`star show: ${line}`)
  const stretch = Number.isFinite(timeFactor) ? Math.max(1, timeFactor) : 1
  const fail = async (reason) => {
    await log(`failed: ${reason}`)
    throw new Error(reason)
  }
  if (!(await until(() => document.querySelector('[data-testid="workspace-nav-community"]'), WAIT_MS * stretch))) await fail('no workspace')
  // The community area's hook, exposed once its module has loaded.
  if (!(await until(() => window.__quilloStarShow, WAIT_MS * stretch))) await fail('no star show hook')
  window.__quilloStarShow.untime()
  document.querySelector('[data-testid="workspace-nav-community"]').click()
  const tab = await until(() => document.querySelector('[data-testid="community-clips-tab"]'), WAIT_MS * stretch)
  if (!tab) await fail('no "星秀" tab')
  tab.click()
  const first = await until(() => playingAt(0), PLAYBACK_WAIT_MS * stretch)
  if (!first) {
    await log(`first ${JSON.stringify({ timedOut: true, ...currentState() })}`)
    return 'main'
  }
  // As after a moment's watching: the next video listed and prepared, so the key has
  // somewhere to go (a key before the list has it does not move).
  const nextPrepared = () => {
    const feed = feedElement()
    return feed && !feed.querySelector('[data-testid="star-show-next"]')?.disabled && feed.querySelector('[data-testid="star-show-slide"][data-ready="true"]')
  }
  if (!(await until(nextPrepared, PLAYBACK_WAIT_MS * stretch))) await fail('the next video was not prepared')
  await log(`first ${JSON.stringify(first)}`)
  window.addEventListener('keydown', (event) => log(`key ${event.key}`), true)
  until(() => playingAt(1), PLAYBACK_WAIT_MS * stretch).then((next) => log(`next ${JSON.stringify(next ?? { timedOut: true, ...currentState() })}`))
  return 'main'
}
