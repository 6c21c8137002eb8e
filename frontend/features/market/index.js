// The market area. For now only the game catalogue other areas read (public groups'
// games); the market screens come later and extend it.
export { gameCatalog } from './gameCatalog.js'
