// The membership page of the desk's contract page. The "me" area owns it and plugs its
// loader in at start-up (it imports this area, so this area cannot import it); until then
// the desk has no membership page to open.
import { defineAsyncComponent, markRaw, shallowRef } from 'vue'

const view = shallowRef(null)

export const deskMembershipView = {
  // load() -> the page component (emits "paid")
  provide(load) {
    view.value = typeof load === 'function' ? markRaw(defineAsyncComponent(load)) : null
  },
  component: view,
}
