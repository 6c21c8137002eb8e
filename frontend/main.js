// The page's entry, the same in every window and kept small: the spine first, then the
// server lines and the signed-in user's record, then the areas of this kind of window,
// loaded on their own, which register their views and start-up steps before the root
// view mounts.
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
bootstrap({ prepare: () => Promise.all([installWindowFeatures(currentWindowKind()), exposeTestHooks()]) })
