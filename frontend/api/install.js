// Joins this window's server lines to the page (popup windows probe them once) and hands
// the request layer the signed-in user's credentials (session/currentUser.js), which it
// reads and writes only through them. The request layer joins itself when a window first
// loads it (http.js); the entry runs this after the spine's modules have loaded and
// before the page starts.
import { configureStartupHooks } from '../app/startupHooks.js'
import { isMarkedForTests } from '../app/testMark.js'
import { setCredentials } from './deps.js'
import { baseUrlManager } from './lines.js'

export function installServerAccess({ credentials }) {
  setCredentials(credentials)
  configureStartupHooks({ probeLinesForPopup: () => baseUrlManager.initForStartup() })
}

// The layer's test back doors, fetched only by a page marked for tests.
export async function exposeTestHooks() {
  if (isMarkedForTests()) (await import('./testHooks.js')).exposeForEndToEndTests()
}
