#!/usr/bin/env node
// Nine 24-megapixel photos (6000 x 4000 JPEG, drawn in the page) picked one after another in
// the provider desk's page editor, in `quillo --headless` with its window in Chromium against
// the stand-in on loopback (the provider seeded with an effective contract through the admin
// API, signed in through the sign-in view):
//   ready:  from the picker's change to the moment the photo's upload request is sent
//           (checked, compressed and held to 5 MiB)
//   tasks:  the longest main-thread task (PerformanceObserver "longtask") meanwhile
// Baseline of the same run, over the same photos: the browser's bare decode and JPEG
// re-encode (createImageBitmap, a canvas of the full size, toBlob), which any compression
// of the photo pays at least.
// Medians over the nine. Needs the shell built (build/quillo), `npm ci` in standin/ and
// tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, median, missedGoal, signedInBenchShell } from './shellBench.mjs'

const PHOTOS = 9
const WIDTH = 6000
const HEIGHT = 4000
const READY_GOAL_MS = 800
const LONG_TASK_GOAL_MS = 100

// In the page: draws the photos (gradients, shapes and grain, so the JPEG is photo-sized)
// and keeps them as files; notes when each upload request is sent.
async function preparePhotos([count, width, height]) {
  const files = []
  for (let n = 0; n < count; n += 1) {
    const canvas = new OffscreenCanvas(width, height)
    const g = canvas.getContext('2d')
    const sky = g.createLinearGradient(0, 0, width, height)
    sky.addColorStop(0, `hsl(${(n * 40) % 360} 70% 60%)`)
    sky.addColorStop(1, `hsl(${(n * 40 + 160) % 360} 60% 30%)`)
    g.fillStyle = sky
    g.fillRect(0, 0, width, height)
    for (let i = 0; i < 400; i += 1) {
      g.fillStyle = `hsl(${(i * 37 + n * 11) % 360} 60% ${30 + (i % 50)}% / 0.5)`
      g.beginPath()
      g.arc((i * 7919) % width, (i * 104729) % height, 40 + (i % 200), 0, Math.PI * 2)
      g.fill()
    }
    // Grain in tiles, as a camera's sensor leaves it.
    const tile = g.createImageData(500, 500)
    for (let i = 0; i < tile.data.length; i += 4) {
      const v = (Math.random() * 255) | 0
      tile.data[i] = v
      tile.data[i + 1] = v
      tile.data[i + 2] = v
      tile.data[i + 3] = 12
    }
    const grain = new OffscreenCanvas(500, 500)
    grain.getContext('2d').putImageData(tile, 0, 0)
    for (let y = 0; y < height; y += 500) for (let x = 0; x < width; x += 500) g.drawImage(grain, x, y)
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.92 })
    files.push(new File([blob], `photo-${n + 1}.jpg`, { type: 'image/jpeg' }))
  }
  window.__benchPhotos = files
  window.__uploadSent = []
  const send = XMLHttpRequest.prototype.send
  XMLHttpRequest.prototype.send = function (body) {
    if (body instanceof FormData) window.__uploadSent.push(performance.now())
    return send.call(this, body)
  }
  return files.map((file) => file.size)
}

// In the page: the bare decode and re-encode of photo `n`.
async function baselineOf(n) {
  const file = window.__benchPhotos[n]
  const started = performance.now()
  const bitmap = await createImageBitmap(file)
  const canvas = document.createElement('canvas')
  canvas.width = bitmap.width
  canvas.height = bitmap.height
  canvas.getContext('2d').drawImage(bitmap, 0, 0)
  bitmap.close()
  await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.85))
  return performance.now() - started
}

// In the page: picks photo `n` in the editor's picker and waits for its upload to be sent.
async function pickAndTime(n) {
  const tasks = window.__bench.longTasks()
  const input = document.querySelector('[data-testid="provider-editor-media-file"]')
  const sentBefore = window.__uploadSent.length
  const failedNow = () => document.querySelectorAll('[data-testid="provider-editor-media"] [data-status="failed"]').length
  const failedBefore = failedNow()
  const transfer = new DataTransfer()
  transfer.items.add(window.__benchPhotos[n])
  input.files = transfer.files
  const picked = performance.now()
  input.dispatchEvent(new Event('change', { bubbles: true }))
  const deadline = picked + 60_000
  // A photo still over 5 MiB after compressing is refused: its time is the time to the refusal.
  let refused = ''
  while (window.__uploadSent.length === sentBefore) {
    if (performance.now() > deadline) throw new Error(`photo ${n + 1} was never sent`)
    if (failedNow() > failedBefore) {
      refused = document.querySelector('.toast-item.error .toast-message')?.textContent ?? 'refused'
      break
    }
    await new Promise((resolve) => setTimeout(resolve, 5))
  }
  const readyMs = (refused ? performance.now() : window.__uploadSent.at(-1)) - picked
  await new Promise((resolve) => setTimeout(resolve, 0))
  return { readyMs, longestMs: tasks.stop().longestMs, refused }
}

const { settings, standin } = await benchStandin()
const home = await mkdtemp(join(tmpdir(), 'quillo-bench-page-editor-'))
const shell = new Harness()
try {
  await standin.reset()
  await standin.seed({ accounts: [{ username: 'keeper', nickname: '店主' }] })
  await standin.market.addProviders([
    {
      username: 'keeper',
      displayName: '店主阿澈',
      contractDays: 365,
      shopName: '阿澈的店',
      packages: [{ packageTemplateId: '601', gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'], packageName: '陪玩一小时', priceCents: 3000 }],
    },
  ])
  await standin.workspace.setProvider('keeper', true)

  const page = await signedInBenchShell(shell, { home, settings, username: 'keeper' })
  await page.getByTestId('workspace-nav-provider-desk').click()
  await page.locator('[data-testid="workspace-section-provider-desk"][data-loaded="true"]').waitFor()
  await page.locator('[role="tab"][data-page="page"]').click()
  await page.locator('[data-testid="provider-page-editor"][data-read-only="false"]').waitFor()

  const sizes = await page.evaluate(preparePhotos, [PHOTOS, WIDTH, HEIGHT])
  const baseline = []
  for (let n = 0; n < PHOTOS; n += 1) baseline.push(await page.evaluate(baselineOf, n))
  const ready = []
  const longest = []
  const refusals = []
  for (let n = 0; n < PHOTOS; n += 1) {
    const result = await page.evaluate(pickAndTime, n)
    ready.push(result.readyMs)
    longest.push(result.longestMs)
    if (result.refused) refusals.push(`#${n + 1} ${result.refused}`)
  }

  const readyMs = median(ready)
  const baseMs = median(baseline)
  const longestMs = median(longest)
  const worstTask = Math.max(...longest)
  const mib = (bytes) => (bytes / 1024 / 1024).toFixed(1)
  console.log(`page editor photos: ${PHOTOS} photos of ${WIDTH} x ${HEIGHT} (${sizes.map(mib).join(', ')} MiB)`)
  console.log(`  pick to upload sent:     median ${readyMs.toFixed(1)} ms, worst ${Math.max(...ready).toFixed(1)} ms (goal: under ${READY_GOAL_MS} ms)`)
  console.log(`  refused after compressing: ${refusals.join('; ') || 'none'}`)
  console.log(`  decode and re-encode (baseline): median ${baseMs.toFixed(1)} ms (editor/baseline ${(readyMs / baseMs).toFixed(2)})`)
  console.log(`  longest task per photo:  median ${longestMs.toFixed(1)} ms, worst ${worstTask.toFixed(1)} ms (goal: no task over ${LONG_TASK_GOAL_MS} ms)`)
  console.log(`#summary\tpage editor photo ready to upload (ms)\t${readyMs.toFixed(0)}\t${baseMs.toFixed(0)}\t${(readyMs / baseMs).toFixed(2)}`)
  console.log(`#summary\tpage editor photo longest task (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (readyMs > READY_GOAL_MS) missedGoal(`page editor photos: ready ${readyMs.toFixed(0)} ms after the pick, goal under ${READY_GOAL_MS} ms`)
  if (worstTask > LONG_TASK_GOAL_MS) missedGoal(`page editor photos: a task of ${worstTask.toFixed(0)} ms, goal none over ${LONG_TASK_GOAL_MS} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(0)
