// SVGA movies: the player library is loaded on first use only (a window that never
// plays a reward never loads it), one parser is shared (its work runs in a worker),
// and loaded movies are kept by address, at most twelve, the oldest going first.
export const VIDEO_CACHE_LIMIT = 12

let library = null
let parser = null
const movies = new Map() // url -> Promise of the movie

// The library's classes { Parser, Player }; `load` is replaceable for tests.
export function loadSvgaLibrary(load = () => import('svgaplayerweb')) {
  library ??= load()
    .then((module) => module.default ?? module)
    .catch((error) => {
      library = null
      throw error
    })
  return library
}

export function loadSvgaMovie(url, { libraryLoader } = {}) {
  const key = String(url ?? '').trim()
  if (!key) return Promise.reject(new Error('缺少动画地址'))
  const cached = movies.get(key)
  if (cached) return cached
  const loading = loadSvgaLibrary(libraryLoader).then(
    (svga) =>
      new Promise((resolve, reject) => {
        parser ??= new svga.Parser()
        parser.load(key, resolve, (error) => reject(error instanceof Error ? error : new Error('动画加载失败')))
      }),
  )
  movies.set(key, loading)
  while (movies.size > VIDEO_CACHE_LIMIT) movies.delete(movies.keys().next().value)
  loading.catch(() => {
    if (movies.get(key) === loading) movies.delete(key)
  })
  return loading
}

// { aspectRatio, durationMs } of a movie played `loop` times.
export function movieMetrics(movie, loop = 1) {
  const width = Number(movie?.videoSize?.width) || 0
  const height = Number(movie?.videoSize?.height) || 0
  const fps = Number(movie?.FPS) || 0
  const frames = Number(movie?.frames) || 0
  return {
    aspectRatio: height > 0 ? width / height : 1,
    durationMs: fps > 0 ? (frames / fps) * 1000 * Math.max(1, loop) : 0,
  }
}

export const cachedMovieUrls = () => [...movies.keys()]

export function resetSvgaMovies() {
  movies.clear()
  parser = null
  library = null
}
