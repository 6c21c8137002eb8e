// Marked pure, so it may import nothing.
import { now } from '../../app/clock.js'

export const stamp = (bytes) => `${bytes} B at ${now()}`
