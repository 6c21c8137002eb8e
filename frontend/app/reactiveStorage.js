/*
 * The storage copy made reactive, for the windows drawn with Vue: a view or store that
 * reads a key inside a computed value or a render follows every write of the window, and
 * only what changed is touched, so readers of an unchanged key do not update. Imported by
 * app/vueRoot.js, which every such window's module imports first, and by the shared
 * stores that read the copy reactively (useStorageValue, defineAccountStore), so they
 * follow it wherever they run.
 */
import { shallowReactive } from 'vue'
import { observeStorageCopy } from './storage.js'

observeStorageCopy(shallowReactive)
