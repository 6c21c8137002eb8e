#!/usr/bin/env node
// The conversation view with a 2,000-message one-to-one chat of mixed kinds (text, text
// with emoji and a link, picture, video, voice, file, sticker, cards, quotes, system
// lines), in `quillo --headless` with its window in Chromium against the stand-in on
// loopback (the demo account, its history seeded through the admin API, signed in
// through the sign-in view into the chats section):
//   first paint: from a click on the conversation's row to the frame that shows its
//                newest message (the message caches dropped first, so the newest page
//                comes from the chat service)
//   scrolling:   the longest main-thread task (PerformanceObserver "longtask") while the
//                list is scrolled back through 1,000 messages, loading older pages on the way
//   memory:      the page's used JS heap after garbage collection holding the scrolled-back
//                conversation against the same page holding only its newest page (the
//                baseline, measured in the same run just before the scrolling)
// Median of each over the runs; each run opens another conversation first. Long-task
// entries exist only for tasks over 50 ms: a run without any reads "none".
// Options: --runs N (default 5), --back N (messages to scroll back through, default 1000),
// --trace FILE (a Chrome trace of the last run's scrolling, for the Performance panel);
// other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, chatUserId, intOption, median, missedGoal, signedInBenchShell, startTrace, traceOption } from './shellBench.mjs'

const MESSAGES = 2000
const PAGE = 20
const PAINT_GOAL_MS = 100
const LONG_TASK_GOAL_MS = 50
const MEMORY_GOAL = 1.5
const SCROLL_TIMEOUT_MS = 240_000
const PEER = 'bench_view_peer'
const OTHER = 'bench_view_other'

// A longest task of 0 is a run without long-task entries.
const taskText = (ms, digits = 0) => (ms > 0 ? `${ms.toFixed(digits)} ms` : `none over ${LONG_TASK_GOAL_MS} ms`)

const envelope = (type, data) => JSON.stringify({ type, ver: 1, data })
const custom = (data, description = '') => ({ type: 'TIMCustomElem', payload: { data, description, extension: '' } })

// The i-th message of the history: its sender (the peer or the user) and its content.
function historyMessage(i, origin, lastPicture) {
  const media = (name) => `${origin}/media/${name}`
  // A loopback name the shell's link preview resolves (curl maps *.localhost).
  const link = `http://links.localhost:${new URL(origin).port}/link-pages/weekend-cup`
  const kinds = [
    () => ({ type: 'TIMTextElem', payload: { text: `第 ${i + 1} 条：今晚八点开黑，老位置见` } }),
    () => ({ type: 'TIMTextElem', payload: { text: `报名 [e:001] 看这里 ${link} 😀👍 第 ${i + 1} 条` } }),
    () => ({ type: 'TIMImageElem', payload: { imageFormat: 2, imageInfoArray: [{ type: 1, url: media('photo-480x300.jpg'), width: 480, height: 300 }] } }),
    () => ({
      type: 'TIMVideoFileElem',
      payload: { videoUrl: media('clip-hevc.mp4'), videoSecond: 2, snapshotUrl: media('clip-poster.jpg'), snapshotWidth: 320, snapshotHeight: 180 },
    }),
    () => ({ type: 'TIMSoundElem', payload: { url: media('voice-3s.m4a'), second: 3 } }),
    () => ({ type: 'TIMFileElem', payload: { fileUrl: media('clip-poster.jpg'), fileName: `战绩截图-${i + 1}.jpg`, fileSize: 6365 } }),
    () => custom(envelope('zq_sticker', { source: 'store', packId: 1001, assetId: '', url: `${origin}/emoji/files/s10011.png`, hash: '' }), '[表情]'),
    () => custom(envelope('zq_card', { userId: '20001', nickname: '阿九', avatar: '', bio: '王者段位，陪练两年' }), '[名片] 阿九'),
    // The service's cards, vouched for by the marketplace, draw as cards.
    () => ({
      ...custom(
        envelope('zq_order_progress', {
          orderId: '9001',
          orderNo: 'QL20260101889123',
          status: 'IN_SERVICE',
          title: '王者荣耀 · 上分陪练',
          content: '大神已开始服务',
        }),
      ),
      vouched: true,
    }),
    () =>
      custom(
        envelope('zq_mini_program', { title: '赛事日历', icon: '', description: '本周全部比赛一览', entryType: 'web', url: 'https://quillo.com/cal' }),
        '[小程序] 赛事日历',
      ),
    () =>
      lastPicture
        ? {
            type: 'TIMTextElem',
            payload: { text: `就是这张图 ${i + 1}` },
            cloudCustomData: JSON.stringify({
              messageReply: { messageID: lastPicture, messageAbstract: '[图片]', messageSender: '阿九', messageType: 3, version: 1 },
            }),
          }
        : { type: 'TIMTextElem', payload: { text: `第 ${i + 1} 条` } },
    () => ({ ...custom(envelope('zq_group_notice', { text: `系统提示：第 ${i + 1} 条`, event: 'notice' }), '系统提示'), vouched: true }),
  ]
  const kind = i % kinds.length
  // The user sends every third message; system lines always come from the peer.
  return { self: i % 3 === 1 && kind !== kinds.length - 1, message: kinds[kind]() }
}

// In the page: opens the conversation and answers the time to the frame showing `newestId`.
async function selectAndPaint({ conversationId, newestId }) {
  const start = performance.now()
  document.querySelector(`[data-testid="conversation-row-${CSS.escape(conversationId)}"]`).click()
  const shown = () => document.querySelector(`[data-testid="message-list-viewport"] [data-message-id="${CSS.escape(newestId)}"]`)
  return (await window.__bench.paintedAfter(shown, 'the newest message never showed')) - start
}

// In the page: scrolls up until the cache holds `target` messages; answers the longest task.
async function scrollBack({ conversationId, target, timeoutMs }) {
  const { messageCache } = window.__quilloChat
  const viewport = document.querySelector('[data-testid="message-list-viewport"]')
  const { frame } = window.__bench
  const tasks = window.__bench.longTasks()
  const deadline = performance.now() + timeoutMs
  const held = () => messageCache.read(conversationId).messages.length
  while (performance.now() < deadline && held() < target) {
    // At the top already, setting it fires no scroll: the list still has to hear of it.
    if (viewport.scrollTop === 0) viewport.dispatchEvent(new Event('scroll'))
    else viewport.scrollTop = Math.max(0, viewport.scrollTop - 480)
    await frame()
  }
  // The last page's rows and the position kept after them.
  await frame()
  await frame()
  return {
    ...tasks.stop(),
    held: held(),
    rows: viewport.querySelectorAll('[data-testid="message-row"]').length,
  }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const back = intOption(argv, '--back', 1000)
const traceFile = traceOption(argv)
if (back + PAGE > MESSAGES) throw new Error(`--back takes at most ${MESSAGES - PAGE}`)
const { settings, line, standin } = await benchStandin()

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-convview-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  // Seeded before the sign-in: the chat client starts with the conversations.
  const userId = await chatUserId(standin)
  await standin.chat.addUsers([
    { userID: PEER, nick: '阿九' },
    { userID: OTHER, nick: '小明' },
  ])
  let lastPicture = ''
  let newestId = ''
  for (let i = 0; i < MESSAGES; i += 1) {
    const { self, message } = historyMessage(i, line.origin, lastPicture)
    const sent = await standin.chat.inject(self ? userId : PEER, { conversationType: 'C2C', to: self ? PEER : userId, ...message })
    if (message.type === 'TIMImageElem') lastPicture = sent.message.ID
    newestId = sent.message.ID
  }
  await standin.chat.inject(OTHER, { conversationType: 'C2C', to: userId, type: 'TIMTextElem', payload: { text: '在吗' } })
  const conversationId = `C2C${PEER}`
  const otherId = `C2C${OTHER}`

  const page = await signedInBenchShell(shell, { home, settings, chat: true })
  await page.getByTestId('workspace-nav-chats').click()
  await page.getByTestId(`conversation-row-${conversationId}`).waitFor()

  const cdp = await page.context().newCDPSession(page)
  await cdp.send('Performance.enable')
  const heapAfterGc = async () => {
    // Twice: the first pass can leave what finalizers free for the second.
    await cdp.send('HeapProfiler.collectGarbage')
    await cdp.send('HeapProfiler.collectGarbage')
    const { metrics } = await cdp.send('Performance.getMetrics')
    return metrics.find((metric) => metric.name === 'JSHeapUsedSize').value
  }

  const paint = []
  const longest = []
  const newestHeap = []
  const backHeap = []
  let longTasks = 0
  for (let run = 0; run < runs; run += 1) {
    // Another conversation open and no cached pages: the next open reads its newest page anew.
    await page.getByTestId(`conversation-row-${otherId}`).click()
    await page.locator('[data-testid="message-list-viewport"] [data-testid="message-row"]').first().waitFor()
    await page.evaluate(() => window.__quilloChat.messageCache.drop())
    await page.waitForTimeout(500)
    paint.push(await page.evaluate(selectAndPaint, { conversationId, newestId }))
    // The initial scroll and the reads it starts come to rest.
    await page.waitForTimeout(800)
    newestHeap.push(await heapAfterGc())
    const stopTrace = traceFile && run === runs - 1 ? await startTrace(page, traceFile) : null
    const scrolled = await page.evaluate(scrollBack, { conversationId, target: back + PAGE, timeoutMs: SCROLL_TIMEOUT_MS })
    if (stopTrace) console.log(`run ${run + 1}: trace of the scrolling in ${traceFile} (${await stopTrace()} events)`)
    if (scrolled.held < back + PAGE) {
      console.log(`run ${run + 1}: the conversation stopped at ${scrolled.held} messages`)
      ok = false
    }
    longest.push(scrolled.longestMs)
    longTasks += scrolled.longTasks
    await page.waitForTimeout(800)
    backHeap.push(await heapAfterGc())
    console.log(
      `run ${run + 1}: paint ${paint.at(-1).toFixed(0)} ms, longest task ${taskText(scrolled.longestMs)} (${scrolled.longTasks} long), ` +
        `${scrolled.held} messages held, ${scrolled.rows} rows drawn, heap ${(newestHeap.at(-1) / 2 ** 20).toFixed(1)} -> ${(backHeap.at(-1) / 2 ** 20).toFixed(1)} MiB`,
    )
  }

  const mib = (bytes) => (bytes / 2 ** 20).toFixed(1)
  const ratios = backHeap.map((value, i) => value / newestHeap[i])
  const paintMs = median(paint)
  const longestMs = median(longest)
  const ratio = median(ratios)
  console.log(`conversation view: ${MESSAGES} messages of mixed kinds, ${runs} runs, scrolled back through ${back}`)
  console.log(
    `  first paint of the newest page:  median ${paintMs.toFixed(1)} ms (goal: under ${PAINT_GOAL_MS} ms; runs: ${paint.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  longest task scrolling back:     median ${taskText(longestMs, 1)} (goal: none over ${LONG_TASK_GOAL_MS} ms; ${longTasks} long tasks in all; runs: ${longest.map((v) => (v > 0 ? v.toFixed(0) : '-')).join(', ')})`,
  )
  console.log(
    `  JS heap scrolled back / newest page: median ${ratio.toFixed(2)}x (goal: under ${MEMORY_GOAL}x; ${mib(median(backHeap))} MiB against ${mib(median(newestHeap))} MiB; runs: ${ratios.map((v) => v.toFixed(2)).join(', ')})`,
  )
  console.log(`#summary\tconversation view first paint (ms)\t${paintMs.toFixed(0)}\t${PAINT_GOAL_MS}\t${(paintMs / PAINT_GOAL_MS).toFixed(2)}`)
  console.log(
    longestMs > 0
      ? `#summary\tconversation view longest task scrolling back (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`
      : `#summary\tconversation view longest task scrolling back (ms)\t<${LONG_TASK_GOAL_MS}\t${LONG_TASK_GOAL_MS}\t<1`,
  )
  if (paintMs >= PAINT_GOAL_MS) missedGoal(`conversation view: first paint ${paintMs.toFixed(0)} ms, goal under ${PAINT_GOAL_MS} ms`)
  if (longestMs > LONG_TASK_GOAL_MS)
    missedGoal(`conversation view: longest task scrolling back ${longestMs.toFixed(0)} ms, goal none over ${LONG_TASK_GOAL_MS} ms`)
  if (ratio >= MEMORY_GOAL) missedGoal(`conversation view: JS heap scrolled back ${ratio.toFixed(2)}x, goal under ${MEMORY_GOAL}x`)
  console.log(`#summary\tconversation view JS heap scrolled back (MiB)\t${mib(median(backHeap))}\t${mib(median(newestHeap))}\t${ratio.toFixed(2)}`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
