// Calls `fn` each time `element` comes back into view after it was hidden (a sheet kept
// alive under another one and shown again).
export function whenShownAgain(element, fn, Observer = globalThis.IntersectionObserver) {
  if (!element || typeof Observer !== 'function') return () => {}
  let hidden = false
  const observer = new Observer((entries) => {
    const visible = entries.some((entry) => entry.isIntersecting)
    if (visible && hidden) fn()
    hidden = !visible
  })
  observer.observe(element)
  return () => observer.disconnect()
}
