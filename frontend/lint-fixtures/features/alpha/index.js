export { alphaStore } from './alphaStore.js'
