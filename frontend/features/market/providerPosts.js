// The provider's posts on the profile. The community area owns the search by public user
// id and plugs it in here at start-up (it reads the market's catalogue, so the market
// cannot import it); until then the tab is empty.
const EMPTY = Object.freeze({ rows: [], total: 0 })
let search = null

export const providerPosts = {
  // search(publicUserId, pageNum, pageSize) -> { rows, total }
  provide(fn) {
    search = typeof fn === 'function' ? fn : null
  },
  searchByPublicUserId: (publicUserId, pageNum, pageSize) => (search ? search(publicUserId, pageNum, pageSize) : Promise.resolve(EMPTY)),
}
