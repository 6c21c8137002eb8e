// A pane, page or section whose code arrives later: the shared loading state shows at
// once in its place, never a blank area while the code loads.
import { defineAsyncComponent, markRaw } from 'vue'
import PaneLoading from './PaneLoading.vue'

export const lazyPane = (loader) => markRaw(defineAsyncComponent({ loader, loadingComponent: PaneLoading, delay: 0 }))
