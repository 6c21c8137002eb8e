// Reaches past alpha's index.js into its store.
import { alphaStore } from '../alpha/alphaStore.js'

export const count = () => alphaStore.items.length
