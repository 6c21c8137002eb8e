// Merged-message overlays open on top of each other; Escape closes only the topmost.
let next = 0
const stack = []

export function enterRelayOverlay() {
  const id = ++next
  stack.push(id)
  return id
}

export function leaveRelayOverlay(id) {
  const at = stack.indexOf(id)
  if (at !== -1) stack.splice(at, 1)
}

export const isTopRelayOverlay = (id) => stack.at(-1) === id

// Under this key the message bubble renderer hands itself to the overlays it opens.
export const MESSAGE_BUBBLE_RENDERER = Symbol('message bubble renderer')
