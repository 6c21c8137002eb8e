#!/usr/bin/env node
// The group sidebar of a group with 3,000 members, in `quillo --headless` with its window
// in Chromium against the stand-in on loopback (the demo account owns the group, its
// members added through the admin API and the client's own invitations):
//   first page:   from the chat client's answer of the first member page to the frame
//                 that shows its rows
//   scrolling:    the longest main-thread task (PerformanceObserver "longtask") while the
//                 member list is scrolled to its end, loading all 30 pages on the way
//   local filter: with the chat service's member search off, from the search's answer
//                 (after the typing pause) to the frame that shows the filtered rows
// The baseline of the same run: the first page of a group of 20 members, opened the same
// way just before. Medians over the runs; each run opens the small group, then the large.
// Options: --runs N (default 5); other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, chatUserId, intOption, median, missedGoal, signedInBenchShell } from './shellBench.mjs'

const MEMBERS = 3000
const SMALL = 20
const BIG_GROUP = '@TGS#benchmembers'
const SMALL_GROUP = '@TGS#benchfew'
const FIRST_PAGE_GOAL_MS = 100
const LONG_TASK_GOAL_MS = 50
const FRAME_MS = 1000 / 60
const SCROLL_TIMEOUT_MS = 120_000
// The admin API's limits: users per call, members of a group made through it.
const USERS_PER_CALL = 100
const ADMIN_GROUP_MEMBERS = 500
const INVITES_PER_CALL = 100

const memberId = (n) => `bench_m${String(n).padStart(4, '0')}`

// In the page: opens the group's conversation (its sidebar opens with it) and answers the
// time from the first member page's answer to the frame that shows its rows.
async function openAndPaint(conversationId) {
  const chat = window.__quilloChat.imService
  const original = chat.getGroupMemberList
  let answeredAt = 0
  chat.getGroupMemberList = async function (...args) {
    const page = await original.apply(this, args)
    if (!answeredAt) answeredAt = performance.now()
    return page
  }
  try {
    document.querySelector('[data-testid="workspace-nav-chats"]').click()
    const { frame } = window.__bench
    const deadline = performance.now() + 30_000
    let row = null
    while (!row) {
      if (performance.now() > deadline) throw new Error(`no row for ${conversationId}`)
      row = document.querySelector(`[data-testid="conversation-row-${CSS.escape(conversationId)}"]`)
      if (!row) await frame()
    }
    row.click()
    const rows = () => document.querySelectorAll('[data-testid="group-sidebar-members"] [data-member-id]').length
    return (await window.__bench.paintedAfter(() => answeredAt && rows() > 0, 'no members shown', deadline - performance.now())) - answeredAt
  } finally {
    chat.getGroupMemberList = original
  }
}

// In the page: scrolls the member list to its end, loading every page; answers the longest task.
async function scrollMembers({ timeoutMs }) {
  const list = document.querySelector('[data-testid="group-sidebar-members"]')
  const foot = () => document.querySelector('[data-testid="group-sidebar-foot"]')?.textContent ?? ''
  const tasks = await window.__bench.scrollUntil(
    () => foot() === '已加载全部成员',
    () => (list.scrollTop += 600),
    timeoutMs,
  )
  return { ...tasks, finished: foot() === '已加载全部成员' }
}

// In the page: types `word` into the member search (the service's search is off) and
// answers the time from the search's answer to the frame that shows only matching rows.
async function filterMembers({ word, expected }) {
  const chat = window.__quilloChat.imService
  const original = chat.searchCloudGroupMembers
  let answeredAt = 0
  chat.searchCloudGroupMembers = async function (...args) {
    const answer = await original.apply(this, args)
    answeredAt = performance.now()
    return answer
  }
  const { frame } = window.__bench
  try {
    document.querySelector('[data-testid="group-sidebar-search-toggle"]').click()
    await frame()
    const field = document.querySelector('[data-testid="group-sidebar-search"]')
    field.value = word
    field.dispatchEvent(new Event('input', { bubbles: true }))
    const shown = () => document.querySelectorAll('[data-testid="group-sidebar-members"] [data-member-id]').length
    const failure = () => `the filter showed ${shown()} rows, not ${expected}`
    return (await window.__bench.paintedAfter(() => answeredAt && shown() === expected, failure, 10_000)) - answeredAt
  } finally {
    chat.searchCloudGroupMembers = original
    document.querySelector('[data-testid="group-sidebar-search-toggle"]')?.click()
  }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const { settings, standin } = await benchStandin()

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-members-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  const owner = await chatUserId(standin)
  const ids = Array.from({ length: MEMBERS - 1 }, (_, i) => memberId(i + 1))
  for (let at = 0; at < ids.length; at += USERS_PER_CALL)
    await standin.chat.addUsers(ids.slice(at, at + USERS_PER_CALL).map((userID, i) => ({ userID, nick: `成员${String(at + i + 1).padStart(4, '0')}` })))
  const firstMembers = ids.slice(0, ADMIN_GROUP_MEMBERS - 1)
  await standin.chat.createGroup({
    groupID: BIG_GROUP,
    name: '三千人大群',
    type: 'Public',
    ownerID: owner,
    memberList: firstMembers.map((userID) => ({ userID })),
  })
  await standin.chat.createGroup({
    groupID: SMALL_GROUP,
    name: '小群',
    type: 'Public',
    ownerID: owner,
    memberList: ids.slice(0, SMALL - 1).map((userID) => ({ userID })),
  })

  const page = await signedInBenchShell(shell, { home, settings, chat: true })
  // The rest join through the owner's invitations, as many at a time as the service takes.
  const rest = ids.slice(firstMembers.length)
  // An invitation is set-up, not measured: one the client gave up on while a busy machine
  // kept its answer is sent again (members already in come back as existing).
  for (let at = 0; at < rest.length; at += INVITES_PER_CALL)
    for (let attempt = 1; ; attempt += 1) {
      try {
        await page.evaluate(([group, batch]) => window.__quilloChat.imService.addGroupMembers(group, batch), [BIG_GROUP, rest.slice(at, at + INVITES_PER_CALL)])
        break
      } catch (error) {
        if (attempt === 3 || !String(error?.message).includes('聊天服务响应超时')) throw error
      }
    }
  await standin.chat.setSwitch('searchCloudGroupMembers', { code: 60020, message: 'cloud search off' })

  const baseline = []
  const paint = []
  const longest = []
  const filter = []
  let longTasks = 0
  for (let run = 0; run < runs; run += 1) {
    baseline.push(await page.evaluate(openAndPaint, `GROUP${SMALL_GROUP}`))
    paint.push(await page.evaluate(openAndPaint, `GROUP${BIG_GROUP}`))
    const scrolled = await page.evaluate(scrollMembers, { timeoutMs: SCROLL_TIMEOUT_MS })
    if (!scrolled.finished) {
      console.log(`run ${run + 1}: the member list never loaded all its pages`)
      ok = false
    }
    longest.push(scrolled.longestMs)
    longTasks += scrolled.longTasks
    // "成员012" names the ten members from 成员0120 to 成员0129.
    filter.push(await page.evaluate(filterMembers, { word: '成员012', expected: 10 }))
  }

  const baseMs = median(baseline)
  const paintMs = median(paint)
  const longestMs = median(longest)
  const filterMs = median(filter)
  console.log(`group members: ${MEMBERS} members, ${runs} runs`)
  console.log(
    `  first page, answer to paint:    median ${paintMs.toFixed(1)} ms (goal: within ${FIRST_PAGE_GOAL_MS} ms; runs: ${paint.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  same, ${SMALL} members (baseline):  median ${baseMs.toFixed(1)} ms (large/baseline ${(paintMs / baseMs).toFixed(2)}; runs: ${baseline.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  longest task scrolling all pages: median ${longestMs.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms; ${longTasks} long tasks in all; runs: ${longest.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(`  local filter, answer to paint:  median ${filterMs.toFixed(1)} ms = ${(filterMs / FRAME_MS).toFixed(1)} frames (goal: within 1 frame)`)
  console.log(`#summary\tgroup members first page (ms)\t${paintMs.toFixed(0)}\t${FIRST_PAGE_GOAL_MS}\t${(paintMs / FIRST_PAGE_GOAL_MS).toFixed(2)}`)
  console.log(
    `#summary\tgroup members longest task scrolling (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`,
  )
  console.log(`#summary\tgroup members local filter (ms)\t${filterMs.toFixed(0)}\t${FRAME_MS.toFixed(0)}\t${(filterMs / FRAME_MS).toFixed(2)}`)
  if (paintMs > FIRST_PAGE_GOAL_MS)
    missedGoal(`group members: first page painted ${paintMs.toFixed(0)} ms after its answer, goal within ${FIRST_PAGE_GOAL_MS} ms`)
  if (longestMs >= LONG_TASK_GOAL_MS) missedGoal(`group members: longest task scrolling ${longestMs.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
  if (filterMs > FRAME_MS) missedGoal(`group members: local filter shown ${filterMs.toFixed(0)} ms after its answer, goal within 1 frame`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
