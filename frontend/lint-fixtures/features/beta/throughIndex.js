import { alphaStore } from '../alpha/index.js'

export const count = () => alphaStore.items.length
