/*
 * A page the end-to-end harness (or the shell's diagnostic snapshot) marked before any
 * script ran: the snapshot of popup "miniprogram" opens the first listed web page as a
 * chat card would, waits for the page in the frame to say what came of its calls to the
 * shell and of its navigation of the window, logs that through the shell, and answers
 * "main" (drawn in window main). A normal page exposes nothing.
 */
import { registerTestPopup, until } from '../../app/testHooks.js'
import { frontendDebugLog } from '../../app/shell.js'
import { openMiniProgramCard } from './openMiniProgramCard.js'
import { miniProgramList } from './stores/miniProgramList.js'

const WAIT_MS = 20_000

const frameElement = () => document.querySelector('[data-testid="mini-program-frame"]')

async function showMiniProgram(_name, { timeFactor = 1 } = {}) {
  const wait = WAIT_MS * (Number.isFinite(timeFactor) ? Math.max(1, timeFactor) : 1)
  const log = (line) => frontendDebugLog(`mini program: ${line}`)
  if (!(await until(() => document.querySelector('[data-testid="workspace-home"]'), wait))) {
    await log('failed: no workspace')
    throw new Error('no workspace')
  }
  const page = (await miniProgramList.refresh({ force: true })).find((entry) => entry.entryType === 'web')
  if (!page) {
    await log('failed: no web page listed')
    throw new Error('no web page listed')
  }
  let heard = null
  const onMessage = (event) => {
    if (event.source && event.source === frameElement()?.contentWindow && event.data?.miniProgramProbe) heard = event.data.miniProgramProbe
  }
  window.addEventListener('message', onMessage)
  try {
    await openMiniProgramCard({ entryType: 'web', title: page.title, url: page.url })
    await until(() => heard, wait)
  } finally {
    window.removeEventListener('message', onMessage)
  }
  const frame = frameElement()
  await log(
    JSON.stringify({
      src: frame?.getAttribute('src') ?? '',
      sandbox: frame?.getAttribute('sandbox') ?? '',
      page: location.href,
      ...(heard ?? { timedOut: true }),
    }),
  )
  return 'main'
}

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  registerTestPopup('miniprogram', showMiniProgram)
}
