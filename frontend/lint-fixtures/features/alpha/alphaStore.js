export const alphaStore = { items: [] }
