// The desktop smoke test's walk of popup "chatvideos": the conversation view opened on a
// conversation's videos, and how its preview played logged through the shell.
import { until } from '../../app/testHooks.js'
import { OPEN_C2C_EVENT, raisePageEvent } from '../../app/events.js'
import { frontendDebugLog } from '../../app/shell.js'
import { imService } from '../../session/chat/imService.js'
import { hevcDecision } from '../../shared/media/hevcDecision.js'

const PLAYED_SECONDS = 0.6
const WAIT_MS = 8_000
// Starting the decoder and drawing its first second can take minutes on a small machine
// whose cores another build keeps busy; the wait ends as soon as the clip has played or
// failed, so this is only a bound for a player that hangs. It grows by the time factor the
// shell's snapshot was given, as the shell's own deadline and the test's do.
const PLAYBACK_WAIT_MS = 150_000
const STEADY_MS = 300

const centreOf = (box) => `${Math.round(box.left + box.width / 2)},${Math.round(box.top + box.height / 2)}`
const inside = (box, area) => box.top >= area.top && box.bottom <= area.bottom && box.left >= area.left && box.right <= area.right

// Where each video bubble of the open conversation is, once the list stopped moving:
// [{ id, box }] with box null for a bubble outside the list's viewport.
async function videoBubblesAtRest(timeoutMs) {
  let last = ''
  let since = 0
  return until(() => {
    const viewport = document.querySelector('[data-testid="chat-center-pane"] [data-testid="message-list-viewport"]')
    const bubbles = [...(viewport?.querySelectorAll('[data-testid="bubble-video"]') ?? [])]
    if (!bubbles.length) return null
    const area = viewport.getBoundingClientRect()
    const found = bubbles.map((bubble) => {
      const box = bubble.getBoundingClientRect()
      return { id: bubble.closest('[data-message-id]')?.dataset.messageId ?? '', box: inside(box, area) ? box : null }
    })
    const key = JSON.stringify(found)
    if (key !== last) [last, since] = [key, Date.now()]
    return Date.now() - since >= STEADY_MS ? found : null
  }, timeoutMs)
}

// The conversation view's videos played in the gtk shell (the desktop smoke test): the
// chats section opens on the newest one-to-one conversation whose last message is a
// video, and the shell's log says where each video bubble is. A video with sound starts
// only on a real press, so the test's pointer presses one; once its preview played a
// while (or gave up), the log says how it played. Answers "main": drawn in window main.
export async function showChatVideos(_name, { timeFactor = 1 } = {}) {
  const log = (line) => frontendDebugLog(`chat videos: ${line}`)
  const home = await until(() => document.querySelector('[data-testid="workspace-home"]') && imService.isLoggedIn && imService.sdkReady, WAIT_MS)
  if (!home) {
    await log('failed: the workspace did not sign the chat client in')
    throw new Error('the workspace did not sign the chat client in')
  }
  const { list } = await imService.getConversationList()
  const newest = list.filter((record) => record.kind === 'c2c' && record.lastMessageType === 'TIMVideoFileElem').sort((a, b) => b.sortTimeMs - a.sortTimeMs)[0]
  if (!newest) {
    await log('failed: no one-to-one conversation ends with a video')
    throw new Error('no one-to-one conversation ends with a video')
  }
  raisePageEvent(OPEN_C2C_EVENT, { userID: newest.userId })
  const bubbles = (await videoBubblesAtRest(WAIT_MS)) ?? []
  await log(`${newest.id} open`)
  for (const { id, box } of bubbles) await log(`${id} ${box ? `press at ${centreOf(box)}` : 'out of view'}`)
  await log('bubbles listed')
  const preview = () => document.querySelector('[data-testid="media-preview-video"]')
  const videoOf = () => preview()?.querySelector('video')
  const stretch = Number.isFinite(timeFactor) ? Math.max(1, timeFactor) : 1
  // Played: its time ran on and its pictures came through. A busy machine's player can run
  // its clock before the first picture is decoded, when the picture's size is still unknown.
  const played = (video) => video.currentTime >= PLAYED_SECONDS && video.videoWidth > 0
  await until(() => videoOf() && (played(videoOf()) || videoOf().error || videoOf().ended), PLAYBACK_WAIT_MS * stretch)
  const video = videoOf()
  const state = {
    clip: video ? new URL(video.currentSrc || video.src, location.href).pathname.split('/').pop() : '',
    nativeHevc: hevcDecision.hasNativeHevc(),
    mode: preview()?.dataset.mode ?? '',
    currentTime: video?.currentTime ?? 0,
    videoWidth: video?.videoWidth ?? 0,
    videoHeight: video?.videoHeight ?? 0,
    paused: video?.paused ?? true,
    error: video?.error?.code ?? null,
    controls: Boolean(preview()?.querySelector('.plyr')),
  }
  await log(JSON.stringify(state))
  return 'main'
}
