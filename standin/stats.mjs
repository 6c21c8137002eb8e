// Request counts for tests and the admin API. Keys are route patterns ("GET
// /files/:ossId/:name"), never raw paths, so any number of distinct addresses leaves the
// map the size of the route table; requests that match no route share one key per method.
export const NO_ROUTE = '(no route)'

export function createRequestStats() {
  const requests = new Map()
  return {
    count(method, routePattern) {
      const key = `${method} ${routePattern ?? NO_ROUTE}`
      requests.set(key, (requests.get(key) ?? 0) + 1)
    },
    clear: () => requests.clear(),
    snapshot: () => ({ refreshes: requests.get('POST /auth/refresh') ?? 0, requests: Object.fromEntries(requests) }),
  }
}
