/*
 * A native video that stops for good while its data is there. WebKitGTK's GStreamer
 * pipeline can halt a few frames in on a busy machine: the element reports "waiting",
 * the clip is buffered past the playhead, and nothing moves again; a seek does not wake
 * it. Loading the video anew and going on from where it stood does. A wait for data that
 * has not arrived yet is left alone.
 */

export const STALL_WAIT_MS = 2500
export const STALL_RELOADS = 3
// How far past the playhead the data must reach (or to the clip's end) to count as there.
export const BUFFERED_AHEAD_S = 0.5

const HAVE_FUTURE_DATA = 3

// Seconds buffered past the playhead, in the range that holds it.
export function bufferedAhead(video) {
  const at = video.currentTime
  const ranges = video.buffered
  for (let i = 0; i < (ranges?.length ?? 0); i++) {
    if (ranges.start(i) <= at + 0.01 && at <= ranges.end(i)) return ranges.end(i) - at
  }
  return 0
}

// Whether `video` waits although it could play on: playing, not at the end, short of
// frames to show, with its data buffered ahead.
export function isStuck(video) {
  if (video.paused || video.ended || video.seeking || video.readyState >= HAVE_FUTURE_DATA) return false
  const ahead = bufferedAhead(video)
  const toEnd = Number.isFinite(video.duration) ? video.duration - video.currentTime : Infinity
  return ahead > 0 && ahead >= Math.min(BUFFERED_AHEAD_S, toEnd - 0.05)
}

/*
 * Watches `video`; once it has waited STALL_WAIT_MS while stuck, loads it anew and plays
 * on from where it stood, at most STALL_RELOADS times while it is shown; a pause in
 * between keeps it paused. load() pauses without a "pause" event, so a caller whose
 * video may stop mattering meanwhile (moved away from, hidden) answers canResume() false
 * and the video only returns to its place. onReload(currentTime) hears each reload.
 * Answers the function that stops watching.
 */
export function watchPlaybackStall(
  video,
  { onReload = () => {}, canResume = () => true, waitMs = STALL_WAIT_MS, reloads = STALL_RELOADS, setTimer = setTimeout, clearTimer = clearTimeout } = {},
) {
  let timer = null
  let left = reloads
  let resumeAt = null
  const disarm = () => {
    if (timer !== null) clearTimer(timer)
    timer = null
  }
  const check = () => {
    timer = null
    if (left <= 0 || !isStuck(video)) return
    left -= 1
    resumeAt = video.currentTime
    onReload(resumeAt)
    video.load()
  }
  const arm = () => {
    disarm()
    if (left > 0) timer = setTimer(check, waitMs)
  }
  const resume = () => {
    if (resumeAt === null) return
    video.currentTime = resumeAt
    resumeAt = null
    if (canResume()) Promise.resolve(video.play()).catch(() => {})
  }
  const paused = () => {
    disarm()
    resumeAt = null
  }
  const events = { waiting: arm, stalled: arm, playing: disarm, pause: paused, ended: disarm, loadedmetadata: resume }
  for (const [name, handler] of Object.entries(events)) video.addEventListener(name, handler)
  return () => {
    disarm()
    resumeAt = null
    for (const [name, handler] of Object.entries(events)) video.removeEventListener(name, handler)
  }
}
