// The storage interface (get, set, remove) over a Map, which `map` exposes for checks;
// values are kept as strings, as the page's storage keeps them.
export function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries))
  return {
    map,
    get: (key) => (map.has(key) ? map.get(key) : null),
    set: (key, value) => map.set(key, String(value)),
    remove: (key) => map.delete(key),
  }
}
