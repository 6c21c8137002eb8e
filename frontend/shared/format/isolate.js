// A name someone else chose, set inside a sentence of ours: its own direction controls
// are dropped and it is isolated (FSI ... PDI), so neither a right-to-left name nor an
// unclosed override reorders the words around it.
const DIRECTION_CONTROLS = /[\u202a-\u202e\u2066-\u2069]/g
export const FSI = '\u2068'
export const PDI = '\u2069'

export function isolated(name) {
  const value = typeof name === 'string' ? name.replace(DIRECTION_CONTROLS, '') : ''
  return value ? `${FSI}${value}${PDI}` : ''
}

// Several such names in one line, each isolated, empty ones left out.
export const isolatedList = (names, separator = '、') => names.map(isolated).filter(Boolean).join(separator)
