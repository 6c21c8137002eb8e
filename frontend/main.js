// The page's entry, the same in every window and kept small: the spine's start, then the
// server lines and the signed-in user's record, then this kind of window's own module,
// loaded on its own: its areas register their views and start-up steps, and its root
// component mounts after them.
import './app/styles.css'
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
    const [root] = await Promise.all([installWindowFeatures(currentWindowKind()), exposeTestHooks()])
    return root
  },
})
