#!/usr/bin/env node
// Hostile content set against the same screen without it, in `quillo --headless` with its
// window in Chromium against the stand-in on loopback (the demo account signed in):
//   chats list:     a peer's message of 10,000 emoji tokens (50 KB, which the chat service
//                   takes) pushed while the chats section shows the list: the longest
//                   main-thread task (PerformanceObserver "longtask") from the push until
//                   the row's preview is drawn and 10 frames later, and the time from the
//                   push to that frame. Baseline: a message of one token and a few words.
//   community feed: the feed opened on a page started anew with a post of 100,000
//                   characters on top (a hostile server's, past the posting limit): the press
//                   on "社区" to the frame that paints its card, and the longest task until
//                   10 frames later. Baseline: the same feed with an ordinary post on top.
//   star show:      the "星秀" feed opened on a page started anew with a video whose caption
//                   has 100,000 characters (a hostile server's) first: the press on its tab
//                   to the frame that paints that caption, and the longest task until 10
//                   frames later. Baseline: the same video with an ordinary caption.
// Medians over the runs; the ratio is hostile / baseline.
// Options: --runs N (default 3); other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, chatUserId, intOption, median, missedGoal, restartSignedIn, signedInBenchShell } from './shellBench.mjs'

const LONG_TASK_GOAL_MS = 100
const AFTER_FRAMES = 10
const EMOJI_TOKENS = 10_000
const POST_CHARS = 100_000
// An H.264 clip every engine decodes, so the caption shows once its video is ready.
const CAPTION_VIDEO = 3101

// In the page: starts counting long tasks.
function watchTasks() {
  window.__hostileTasks = window.__bench.longTasks()
}

// In the page: waits until the row of `conversationId` draws a preview (`emoji`: an emoji
// image), then `frames` frames; answers the wall clock of the drawing frame and the tasks.
async function rowDrawn({ conversationId, emoji, frames }) {
  const foot = () => document.querySelector(`[data-testid="conversation-row-${CSS.escape(conversationId)}"] .conv-preview`)
  const at = await window.__bench.paintedAfter(
    () => (emoji ? Boolean(foot()?.querySelector('img')) : Boolean(foot()?.textContent.trim())),
    `no preview drawn in ${conversationId}`,
    120_000,
  )
  const drawnAt = Date.now() - (performance.now() - at)
  for (let i = 0; i < frames; i += 1) await window.__bench.frame()
  return { drawnAt, images: foot()?.querySelectorAll('img').length ?? 0, ...window.__hostileTasks.stop() }
}

// In the page: presses "社区" and answers the time to the frame that paints the first card
// showing `marker`, and the long tasks until `frames` frames later.
async function feedPainted({ marker, frames }) {
  const tasks = window.__bench.longTasks()
  const first = () => document.querySelector('[data-testid="community-feed"] [data-testid="community-post-card"]')
  const started = performance.now()
  document.querySelector('[data-testid="workspace-nav-community"]').click()
  const painted = await window.__bench.paintedAfter(() => Boolean(first()?.textContent.includes(marker)), `no card of ${marker}`, 120_000)
  for (let i = 0; i < frames; i += 1) await window.__bench.frame()
  return { ms: painted - started, shownChars: first()?.querySelector('.post-text')?.textContent.length ?? 0, ...tasks.stop() }
}

// In the page: opens the community section, presses its "星秀" tab and answers the time to
// the frame that paints the current video's caption showing `marker`, and the long tasks
// until `frames` frames later.
async function captionPainted({ marker, frames }) {
  // A crowded machine's first video frame may come after the feed's preparation limit.
  window.__quilloStarShow?.untime()
  document.querySelector('[data-testid="workspace-nav-community"]').click()
  const tab = () => document.querySelector('[data-testid="community-clips-tab"]')
  await window.__bench.paintedAfter(() => Boolean(tab()), 'no "星秀" tab', 120_000)
  const tasks = window.__bench.longTasks()
  const caption = () => document.querySelector('[data-testid="star-show-current"] .star-description')
  const started = performance.now()
  tab().click()
  const painted = await window.__bench.paintedAfter(() => Boolean(caption()?.textContent.includes(marker)), `no caption of ${marker}`, 120_000)
  for (let i = 0; i < frames; i += 1) await window.__bench.frame()
  return { ms: painted - started, shownChars: caption()?.textContent.length ?? 0, ...tasks.stop() }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 3)
const { settings, standin } = await benchStandin()

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-hostile-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  const userId = await chatUserId(standin)
  const peers = Array.from({ length: runs }, (_, run) => [`bench_hostile_${run}`, `bench_plain_${run}`]).flat()
  await standin.chat.addUsers(peers.map((userID) => ({ userID, nick: userID })))
  const page = await signedInBenchShell(shell, { home, settings, chat: true })
  await page.getByTestId('workspace-nav-chats').click()
  await page
    .getByTestId('conversation-list-pane')
    .waitFor()
    .catch(() => {})

  // One message from `peer` into a new conversation; the row drawn.
  const text = (body) => ({ conversationType: 'C2C', to: userId, type: 'TIMTextElem', payload: { text: body } })
  async function pushed(peer, body) {
    await page.evaluate(watchTasks)
    const pushedAt = Date.now()
    await standin.chat.inject(peer, text(body))
    const drawn = await page.evaluate(rowDrawn, { conversationId: `C2C${peer}`, emoji: true, frames: AFTER_FRAMES })
    return { ...drawn, ms: drawn.drawnAt - pushedAt }
  }
  const list = { hostile: [], plain: [] }
  for (let run = 0; run < runs; run += 1) {
    list.plain.push(await pushed(`bench_plain_${run}`, '[e:1] 今晚开黑吗'))
    list.hostile.push(await pushed(`bench_hostile_${run}`, '[e:1]'.repeat(EMOJI_TOKENS)))
  }

  const restart = () => restartSignedIn(page, settings)
  const feed = { hostile: [], plain: [] }
  let round = 0
  async function feedWith(hostile) {
    round += 1
    const marker = `第 ${round} 轮`
    await standin.community.reset()
    await standin.community.seed([
      { username: 'demo2', gameId: '1', content: '今晚开黑，来人一起上分', minutesAgo: 5 },
      hostile
        ? { username: 'demo2', gameId: '1', content: `${marker}长文`, repeat: Math.ceil(POST_CHARS / `${marker}长文`.length) }
        : { username: 'demo2', gameId: '1', content: `${marker}：今晚开黑，来人一起上分` },
    ])
    await restart()
    return page.evaluate(feedPainted, { marker, frames: AFTER_FRAMES })
  }
  for (let run = 0; run < runs; run += 1) {
    feed.plain.push(await feedWith(false))
    feed.hostile.push(await feedWith(true))
  }

  // The video comes first to the page started anew: queued after the restart, as the page
  // left behind may still ask for videos before it.
  const show = { hostile: [], plain: [] }
  async function showWith(hostile) {
    round += 1
    const marker = `第 ${round} 轮`
    await restart()
    if (hostile) await standin.starShow.setTitle(CAPTION_VIDEO, `${marker}长文`, Math.ceil(POST_CHARS / `${marker}长文`.length))
    else await standin.starShow.setTitle(CAPTION_VIDEO, `${marker}：跟着节拍一起摇摆`)
    await standin.starShow.queue('demo', [CAPTION_VIDEO])
    return page.evaluate(captionPainted, { marker, frames: AFTER_FRAMES })
  }
  for (let run = 0; run < runs; run += 1) {
    show.plain.push(await showWith(false))
    show.hostile.push(await showWith(true))
  }

  const mid = (rows, key) => median(rows.map((row) => row[key]))
  const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : '-')
  console.log(`hostile content: ${runs} runs each, medians`)
  console.log(
    `  chats list, ${EMOJI_TOKENS} emoji tokens: drawn ${mid(list.hostile, 'ms').toFixed(0)} ms after the push, longest task ${mid(list.hostile, 'longestMs').toFixed(0)} ms, ` +
      `${mid(list.hostile, 'images')} images in the row (baseline, one token: ${mid(list.plain, 'ms').toFixed(0)} ms, longest task ${mid(list.plain, 'longestMs').toFixed(0)} ms)`,
  )
  console.log(
    `  community feed, a ${POST_CHARS}-character post: painted ${mid(feed.hostile, 'ms').toFixed(0)} ms after the press, longest task ${mid(feed.hostile, 'longestMs').toFixed(0)} ms, ` +
      `${mid(feed.hostile, 'shownChars')} characters drawn (baseline, an ordinary post: ${mid(feed.plain, 'ms').toFixed(0)} ms, longest task ${mid(feed.plain, 'longestMs').toFixed(0)} ms)`,
  )
  console.log(
    `  star show, a ${POST_CHARS}-character caption: painted ${mid(show.hostile, 'ms').toFixed(0)} ms after the press, longest task ${mid(show.hostile, 'longestMs').toFixed(0)} ms, ` +
      `${mid(show.hostile, 'shownChars')} characters drawn (baseline, an ordinary caption: ${mid(show.plain, 'ms').toFixed(0)} ms, longest task ${mid(show.plain, 'longestMs').toFixed(0)} ms)`,
  )
  console.log(`  goals: no task over ${LONG_TASK_GOAL_MS} ms with the hostile content`)
  for (const [name, rows] of [
    ['chats list 10,000 emoji tokens', list],
    ['community feed 100,000-character post', feed],
    ['star show 100,000-character caption', show],
  ]) {
    const timeKey = 'ms'
    console.log(
      `#summary\thostile ${name}: drawn (ms)\t${mid(rows.hostile, timeKey).toFixed(0)}\t${mid(rows.plain, timeKey).toFixed(0)}\t${ratio(mid(rows.hostile, timeKey), mid(rows.plain, timeKey))}`,
    )
    const longest = mid(rows.hostile, 'longestMs')
    const base = mid(rows.plain, 'longestMs')
    console.log(`#summary\thostile ${name}: longest task (ms)\t${longest.toFixed(0)}\t${base.toFixed(0)}\t${ratio(longest, base)}`)
    if (longest > LONG_TASK_GOAL_MS) missedGoal(`hostile ${name}: longest task ${longest.toFixed(0)} ms, goal none over ${LONG_TASK_GOAL_MS} ms`)
  }
} catch (error) {
  console.log(`hostile content: ${error?.stack ?? error}`)
  ok = false
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
