// A pane, page, section or sheet whose code arrives later: the shared loading state shows
// at once in its place, never a blank area, and a load that failed shows the shared
// failure state, whose retry loads it afresh. Every use shares one load; props, listeners
// and slots pass through.
import { defineComponent, h, markRaw, shallowRef } from 'vue'
import PaneLoading from './PaneLoading.vue'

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
  return markRaw(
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
        return () => (state.value === 'loaded' ? h(loaded, attrs, slots) : h(PaneLoading, { failed: state.value === 'failed', onRetry: start }))
      },
    }),
  )
}
