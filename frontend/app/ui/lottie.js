import { prefersReducedMotion } from './motion.js'

// A lottie animation from the JSON file at `path`, drawn as SVG into the element
// `container()` answers once both have loaded (the library is loaded on first use, as
// only a few views show one). It is paused, and with reduced motion it stands on its
// first frame for good. Answers null when `current()` says its view moved on meanwhile
// or the element is gone; a missing file or library rejects.
export async function loadLottie(path, container, current = () => true) {
  const [{ default: lottie }, animationData] = await Promise.all([
    import('lottie-web/build/player/lottie_light.js'),
    fetch(path).then((response) => (response.ok ? response.json() : Promise.reject(response.status))),
  ])
  const element = container()
  if (!current() || !element) return null
  return lottie.loadAnimation({ container: element, renderer: 'svg', loop: !prefersReducedMotion(), autoplay: false, animationData })
}
