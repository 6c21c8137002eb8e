#!/usr/bin/env node
// The split share dialog with 500 one-to-one conversations, in `quillo --headless` with its
// window in Chromium against the stand-in on loopback (the conversations seeded through the
// admin API, the seeded provider signed in through the sign-in view, a split order's sheet
// open):
//   list:       from the answer of the last conversation page (the chat service's read) to
//               the frame that shows the list, each time the dialog opens
//   keystroke:  from a typed character in the search field (a task between frames, as a
//               key is) to the painted frame that shows the filtered list, over a word
//               typed letter by letter and erased again
// Median of each over the runs. Options: --runs N (default 5); other options of bench/run
// are ignored. Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/,
// and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, chatUserId, intOption, median, missedGoal, signedInBenchShell } from './shellBench.mjs'

const CONVERSATIONS = 500
const LIST_GOAL_MS = 200
const WORD = 'peer12'

// In the page: notes when each conversation page read by the chat service resolved.
function watchConversationPages() {
  if (window.__conversationPages) return
  window.__conversationPages = []
  const service = window.__quilloChat.imService
  const read = service.getConversationList.bind(service)
  service.getConversationList = async (...args) => {
    const page = await read(...args)
    window.__conversationPages.push(performance.now())
    return page
  }
}

// In the page: opens the dialog from the first part's share button and answers the time
// from the last page's answer to the frame that paints the list (of about `expected` rows;
// the dialog draws the first screenful).
async function openAndPaint(expected) {
  const next = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
  window.__conversationPages.length = 0
  document.querySelector('[data-testid="order-split-share"]').click()
  // The list shows once every page is in; the frame that finds it paints it.
  const rows = () => document.querySelectorAll('[data-testid="split-share-list"] [data-testid="split-share-row"]').length
  const deadline = performance.now() + 30_000
  while (rows() === 0) {
    if (performance.now() > deadline)
      throw new Error(
        `the dialog listed nothing: ${document.querySelector('[data-testid="split-share-dialog"]')?.textContent.slice(0, 200)} pages ${window.__conversationPages.length}`,
      )
    await next()
  }
  const painted = performance.now()
  const last = window.__conversationPages.at(-1)
  if (last === undefined) throw new Error('no conversation page was read')
  // An order's group chat may be among the conversations read: one-to-one ones are listed.
  const listed = Number(document.querySelector('[data-testid="split-share-list"]').dataset.count)
  if (listed < expected - 5) throw new Error(`the dialog listed ${listed} of ${expected}`)
  return { ms: painted - last, pages: window.__conversationPages.length, rows: listed }
}

// In the page: types `word` one letter at a time, then erases it; answers each keystroke's
// time to the painted list and how many frames came until one showed it.
async function typeAndErase(word) {
  const { frame: next, afterPaint } = window.__bench
  const input = document.querySelector('[data-testid="split-share-search"]')
  const list = () => document.querySelector('[data-testid="split-share-list"]')
  const signature = () => `${list()?.dataset.count ?? 0}:${list()?.firstElementChild?.dataset.userId ?? ''}:${input.value}`
  const times = []
  const texts = [...[...word].map((_, i) => word.slice(0, i + 1)), ...[...word].map((_, i) => word.slice(0, word.length - i - 1))]
  for (const text of texts) {
    // A key arrives as a task of its own between frames, not inside a frame's callbacks.
    await next()
    await afterPaint()
    const before = signature()
    const start = performance.now()
    input.value = text
    input.dispatchEvent(new Event('input', { bubbles: true }))
    // The first frame that finds the list changed is the one that paints it; the time is
    // taken once it has.
    let waited = 0
    do {
      await next()
      waited += 1
    } while (signature() === before && waited < 60)
    await afterPaint()
    times.push({ ms: performance.now() - start, frames: waited })
  }
  return times
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const { settings, standin } = await benchStandin()
const home = await mkdtemp(join(tmpdir(), 'quillo-bench-split-share-'))
const shell = new Harness()
try {
  await standin.reset()
  await standin.market.addProviders([{ username: 'provider', packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'] }] }])
  await standin.seedConversations(await chatUserId(standin, 'provider'), CONVERSATIONS, 'peer')
  const order = await standin.orders.create({
    buyer: 'demo',
    provider: 'provider',
    status: 'ACCEPTED',
    gameId: '1',
    serviceType: 'COMPANION',
    zoneId: '11',
    providerIncomeCents: 10001,
  })
  const page = await signedInBenchShell(shell, { home, settings, username: 'provider' })
  await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn, null, { timeout: 30_000 })
  const made = await page.evaluate(
    ([id, version]) => window.__quilloApi.http.post(`/app/order-splits/${id}`, { version, percents: [40] }).then((answer) => answer.data),
    [String(order.id), order.version],
  )
  if (made.code !== 200) throw new Error(`no split plan: ${made.msg}`)
  await page.evaluate(watchConversationPages)
  await page.evaluate((orderId) => window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'orderSplit', orderId } })), String(order.id))
  await page.getByTestId('order-split-share').waitFor()

  const lists = []
  const keys = []
  let pages = 0
  let rows = 0
  for (let run = 0; run < runs; run += 1) {
    const opened = await page.evaluate(openAndPaint, CONVERSATIONS).catch((error) => {
      throw new Error(`run ${run + 1}: ${error.message}`)
    })
    lists.push(opened.ms)
    pages = opened.pages
    rows = opened.rows
    keys.push(...(await page.evaluate(typeAndErase, WORD)))
    await page.getByTestId('split-share-dialog').getByRole('button', { name: '关闭' }).click()
    await page.getByTestId('split-share-dialog').waitFor({ state: 'detached' })
  }

  const listMs = median(lists)
  const keyMs = median(keys.map((key) => key.ms))
  // A key comes at any moment of a frame, so its time varies up to a frame; the goal is that
  // the frame after it already shows the list.
  const keyFrames = median(keys.map((key) => key.frames))
  const nextFrame = keys.filter((key) => key.frames === 1).length
  console.log(`split share dialog: ${CONVERSATIONS} conversations seeded, ${rows} one-to-one listed from ${pages} pages, ${runs} runs`)
  console.log(
    `  last page to list painted: median ${listMs.toFixed(1)} ms (goal: within ${LIST_GOAL_MS} ms; runs: ${lists.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  keystroke to filtered list painted: median ${keyMs.toFixed(1)} ms, shown by the next frame in ${nextFrame} of ${keys.length} keystrokes (goal: within one frame; slowest ${Math.max(...keys.map((key) => key.ms)).toFixed(1)} ms)`,
  )
  console.log(`#summary\tsplit share list after the last page (ms)\t${listMs.toFixed(0)}\t${LIST_GOAL_MS}\t${(listMs / LIST_GOAL_MS).toFixed(2)}`)
  console.log(`#summary\tsplit share keystroke to filtered list (frames)\t${keyFrames}\t1\t${keyFrames.toFixed(2)}`)
  if (listMs > LIST_GOAL_MS) missedGoal(`split share: list ${listMs.toFixed(0)} ms after the last page, goal within ${LIST_GOAL_MS} ms`)
  if (keyFrames > 1) missedGoal(`split share: a keystroke's list shown ${keyFrames} frames after it, goal within one frame`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
