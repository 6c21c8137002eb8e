// A pane, page, section or sheet whose code arrives later: the shared loading state shows
// at once in its place, never a blank area, and a load that failed shows the shared
// failure state, whose retry loads it afresh. Every use shares one load; props, listeners
// and slots pass through; `preload()` fetches the code before it is first shown.
import { defineComponent, h, markRaw, shallowRef } from 'vue'
import LoadState from '../../shared/components/LoadState/LoadState.vue'

// The shared load state filling a pane, a sheet or a window's body while it loads.
export const PaneLoading = markRaw((props) => h(LoadState, { status: 'loading', text: props.text, fill: true, 'data-testid': 'pane-loading' }))
PaneLoading.props = { text: { type: String, default: '正在加载' } }

export function lazyPane(load, label = 'a pane') {
  let loaded = null
  let loading = null
  const loadOnce = () =>
    (loading ??= Promise.resolve()
      .then(load)
      .then((module) => (loaded = markRaw(module?.default ?? module)))
      .catch((error) => {
        loading = null
        console.error(`quillo: ${label} could not be loaded`, error)
        throw error
      }))
  const pane = markRaw(
    defineComponent({
      name: 'LazyPane',
      inheritAttrs: false,
      setup(_, { attrs, slots }) {
        const state = shallowRef(loaded ? 'loaded' : 'loading')
        const start = () => {
          state.value = 'loading'
          loadOnce().then(
            () => (state.value = 'loaded'),
            () => (state.value = 'failed'),
          )
        }
        if (!loaded) start()
        return () => {
          if (state.value === 'loaded') return h(loaded, attrs, slots)
          if (state.value === 'failed') return h(LoadState, { status: 'failed', fill: true, 'data-testid': 'pane-load-failed', onRetry: start })
          return h(PaneLoading)
        }
      },
    }),
  )
  // Loads the code ahead of its first use (the same one load); resolves whether or not it
  // could be loaded, a failure being left for the first use to show.
  pane.preload = () =>
    loadOnce().then(
      () => true,
      () => false,
    )
  return pane
}
