// The session layer lies below the areas.
import { alphaStore } from '../features/alpha/index.js'

export const firstItem = () => alphaStore.items[0]
