/*
 * How a window drawn with Vue mounts its root component: its window module
 * (features/windows/<kind>.js) exports `mount = vueRoot(Root)`. Importing this module
 * makes the storage copy reactive (reactiveStorage.js), so window modules import it first.
 */
import { createApp } from 'vue'
import './reactiveStorage.js'

// -> mount(target), which mounts `root` on the element and returns the app.
export const vueRoot = (root) => (target) => {
  const app = createApp(root)
  app.mount(target)
  return app
}
