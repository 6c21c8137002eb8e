#!/usr/bin/env node
// Nine 20 MiB contract copies added at once in HR's contract editor, in `quillo --headless`
// with its window in Chromium against the stand-in on loopback (an application in
// communication in the charge of "hr", who signs in through the sign-in view):
//   editor:   from handing the nine files to the editor's picker to the frame that shows
//             all nine uploaded (the editor uploads them one by one)
//   baseline: the same nine files uploaded one by one through the request layer's upload,
//             no editor, in the same run and window
//   tasks:    the longest main-thread task (PerformanceObserver "longtask") while the
//             editor uploads
// Median of each over the rounds (--rounds N, default 5), baseline and editor alternating.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, signedInBenchShell } from './shellBench.mjs'

const COPIES = 9
const COPY_BYTES = 20 * 1024 * 1024
const RATIO_GOAL = 1.2
const LONG_TASK_GOAL_MS = 50
const rounds = intOption(process.argv, '--rounds', 5)

// In the page: nine PDF files of 20 MiB, kept for every round.
function makeCopies([count, bytes]) {
  const head = new TextEncoder().encode('%PDF-1.4\n')
  window.__benchCopies = Array.from({ length: count }, (_, i) => {
    const body = new Uint8Array(bytes)
    body.set(head)
    body.fill(48 + i, head.length, head.length + 64)
    return new File([body], `contract-${i + 1}.pdf`, { type: 'application/pdf' })
  })
}

// In the page: the files through the request layer, one after another.
async function plainUpload() {
  const started = performance.now()
  for (const file of window.__benchCopies) {
    const result = await window.__quilloApi.uploadRepository.uploadFile(file)
    if (!result.ossId) throw new Error('an upload without its id')
  }
  return performance.now() - started
}

// In the page: the files handed to the editor's picker; answers the time to the frame that
// shows them all uploaded and the longest task meanwhile. The copies are removed after.
async function editorUpload(count) {
  const copies = () => document.querySelectorAll('[data-testid="hr-contract-copies"] .hr-copy')
  if (copies().length !== 0) throw new Error('the editor still holds copies')
  const tasks = window.__bench.longTasks()
  const { frame } = window.__bench
  const input = document.querySelector('[data-testid="hr-contract-file"]')
  const transfer = new DataTransfer()
  for (const file of window.__benchCopies) transfer.items.add(file)
  const started = performance.now()
  input.files = transfer.files
  input.dispatchEvent(new Event('change', { bubbles: true }))
  const deadline = started + 300_000
  const done = () => document.querySelectorAll('[data-testid="hr-contract-copies"] .hr-copy[data-state="done"]').length
  while (done() < count) {
    if (document.querySelector('[data-testid="hr-contract-copies"] .hr-copy[data-state="failed"]')) throw new Error('an upload failed')
    if (performance.now() > deadline) throw new Error(`${done()} of ${count} copies uploaded`)
    await frame()
  }
  await frame()
  const elapsed = performance.now() - started
  await new Promise((resolve) => setTimeout(resolve, 0))
  const { longestMs } = tasks.stop()
  for (const button of [...document.querySelectorAll('[data-testid="hr-contract-copies"] [aria-label^="移除 "]')]) button.click()
  while (copies().length) await frame()
  return { elapsed, longestMs }
}

const { settings, standin } = await benchStandin()
const homes = []
const shells = []
const newHome = async () => {
  homes.push(await mkdtemp(join(tmpdir(), 'quillo-bench-hr-copies-')))
  return homes.at(-1)
}
try {
  await standin.reset()
  await standin.setAppSettings({ features: { walletEnabled: true } })
  await standin.setAccountSecurity('demo2', { wallet: { walletStatus: '3', kycStatus: '1' } })

  // The applicant files from their own client; the platform hands the application to "hr".
  const applicantShell = new Harness()
  shells.push(applicantShell)
  const applicant = await signedInBenchShell(applicantShell, { home: await newHome(), settings, username: 'demo2' })
  const answer = await applicant.evaluate(
    async () =>
      (
        await window.__quilloApi.http.post('/app/provider/onboarding/apply', {
          intents: [{ gameId: '3', serviceType: 'COACHING' }],
          requestId: `${Date.now()}123`,
          agreementAccepted: true,
        })
      ).data,
  )
  if (answer.code !== 200) throw new Error(`apply: ${answer.msg}`)
  await applicantShell.stop()
  await standin.onboarding.assign('demo2', 'hr')
  await standin.onboarding.hrAction('demo2', 'hr', 'START_COMMUNICATION')

  const shell = new Harness()
  shells.push(shell)
  const page = await signedInBenchShell(shell, { home: await newHome(), settings, username: 'hr' })
  await page.getByTestId('workspace-nav-hr-workbench').waitFor()
  await page.evaluate((id) => window.dispatchEvent(new CustomEvent('zq:open-hr-workbench', { detail: { view: 'application', id } })), String(answer.data.id))
  await page.getByTestId('hr-open-contract').click()
  await page.getByTestId('hr-contract-editor').waitFor()
  await page.evaluate(makeCopies, [COPIES, COPY_BYTES])

  const plain = []
  const editor = []
  const longest = []
  for (let round = 0; round < rounds; round += 1) {
    plain.push(await page.evaluate(plainUpload))
    const result = await page.evaluate(editorUpload, COPIES)
    editor.push(result.elapsed)
    longest.push(result.longestMs)
  }

  const plainMs = median(plain)
  const editorMs = median(editor)
  const ratio = editorMs / plainMs
  const longestMs = median(longest)
  const worstTask = Math.max(...longest)
  console.log(`hr contract copies: ${COPIES} files of ${COPY_BYTES / 1024 / 1024} MiB, ${rounds} rounds`)
  console.log(`  editor, picked to all uploaded: median ${editorMs.toFixed(0)} ms`)
  console.log(`  plain upload of the same files: median ${plainMs.toFixed(0)} ms`)
  console.log(`  ratio: ${ratio.toFixed(2)} (goal: within ${RATIO_GOAL})`)
  console.log(`  longest task per round: median ${longestMs.toFixed(1)} ms, worst ${worstTask.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms)`)
  console.log(`#summary\thr contract copies uploaded (ms)\t${editorMs.toFixed(0)}\t${plainMs.toFixed(0)}\t${ratio.toFixed(2)}`)
  console.log(`#summary\thr contract copies longest task (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (ratio > RATIO_GOAL) missedGoal(`hr contract copies: ${ratio.toFixed(2)} × the plain upload, goal within ${RATIO_GOAL}×`)
  if (worstTask >= LONG_TASK_GOAL_MS) missedGoal(`hr contract copies: a task of ${worstTask.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
} finally {
  for (const shell of shells) await shell.stop()
  await standin.close()
  for (const home of homes) await rm(home, { recursive: true, force: true })
}
process.exit(0)
