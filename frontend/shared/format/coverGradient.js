// A profile card's cover when the user has none (the contacts' card of any user, the
// workspace's card of the signed-in one): a gradient drawn from a hash of the user's id or
// name, so each user keeps one look and nothing is fetched for it.
const PALETTE = [
  ['#735AFF', '#B07CFF'],
  ['#3B82F6', '#22D3EE'],
  ['#F97316', '#FACC15'],
  ['#EC4899', '#8B5CF6'],
  ['#10B981', '#3B82F6'],
  ['#F43F5E', '#FB923C'],
]

function hash(seed) {
  let value = 2166136261
  for (const char of String(seed ?? '')) {
    value ^= char.codePointAt(0)
    value = Math.imul(value, 16777619) >>> 0
  }
  return value
}

export function coverGradient(seed) {
  const value = hash(seed)
  const [from, to] = PALETTE[value % PALETTE.length]
  const angle = 100 + (value % 70)
  return `linear-gradient(${angle}deg, ${from}, ${to})`
}
