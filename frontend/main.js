// The page's entry, the same in every window: the spine first, then server access, then
// the areas, which register their views and start-up steps before the root view mounts.
import './app/styles.css'
import { bootstrap, preparePage } from './app/bootstrap.js'
import { installServerAccess } from './api/install.js'
import { installFeatures } from './features/index.js'
import { applyLayerScale } from './shared/styles/layers.js'

preparePage()
applyLayerScale()
installServerAccess()
installFeatures()
bootstrap()
