// The page's entry, the same in every window and kept small (no Vue: the tray's popup is
// drawn without it): the spine's start, then the server lines and the signed-in user's
// record, then this kind of window's own module, loaded on its own: its areas register
// their views and start-up steps, and its root mounts after them.
import './app/styles.css'
import './shared/styles/controls.css'
import { bootstrap, preparePage } from './app/bootstrap.js'
import { currentWindowKind } from './app/windows/kinds.js'
import { exposeTestHooks, installServerAccess } from './api/install.js'
import { installWindowFeatures } from './features/index.js'
import { currentUser } from './session/currentUser.js'
import { applyLayerScale } from './shared/styles/layers.js'

preparePage()
applyLayerScale()
installServerAccess({ credentials: currentUser.credentials })
bootstrap({
  prepare: async () => {
    const [mount] = await Promise.all([installWindowFeatures(currentWindowKind()), exposeTestHooks()])
    return mount
  },
})
