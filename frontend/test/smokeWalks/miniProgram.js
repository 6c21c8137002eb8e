// The desktop smoke test's walk of popup "miniprogram": the first listed web page opened as
// a chat card would, and what the page in the frame said of its calls to the shell and of
// its navigation of the window logged through the shell. Answers "main".
import { until } from '../../app/testHooks.js'
import { frontendDebugLog } from '../../app/shell.js'
import { openMiniProgramCard } from '../../features/mini-programs/index.js'
import { miniProgramList } from '../../features/mini-programs/stores/miniProgramList.js'

const WAIT_MS = 20_000

const frameElement = () => document.querySelector('[data-testid="mini-program-frame"]')

export async function showMiniProgram(_name, { timeFactor = 1 } = {}) {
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
