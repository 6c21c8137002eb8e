// Keeping a message as a favourite. The favorites area owns the call and plugs it in at
// start-up (it reads the chat's previews and downloads, so the chat cannot import it).
let add = null

export const messageFavorites = {
  // add(record) -> { id, duplicated }
  provide(fn) {
    add = typeof fn === 'function' ? fn : null
  },
  add: (record) => (add ? add(record) : Promise.reject(new Error('收藏失败'))),
}
