// Mounts a component as a parent would: props from a reactive object the test may
// change, and every event the component declares recorded in order as [name, ...args].
// `provide` hands the component's inject() keys their values (fake services).
// unmountAll() in afterEach.
import { camelize, createApp, h, reactive, toHandlerKey } from 'vue'

const mounted = []

export function mount(component, props = {}, { provide = {} } = {}) {
  const state = reactive({ ...props })
  const events = []
  const declared = Array.isArray(component.emits) ? component.emits : Object.keys(component.emits ?? {})
  const listeners = Object.fromEntries(declared.map((name) => [toHandlerKey(camelize(name)), (...args) => events.push([name, ...args])]))
  const root = document.createElement('div')
  document.body.append(root)
  const app = createApp({ render: () => h(component, { ...state, ...listeners }) })
  for (const key of Reflect.ownKeys(provide)) app.provide(key, provide[key])
  app.mount(root)
  const entry = { app, root, state, events }
  mounted.push(entry)
  return entry
}

export function unmountAll() {
  for (const { app, root } of mounted.splice(0)) {
    app.unmount()
    root.remove()
  }
}
