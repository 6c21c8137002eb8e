// Imports the module that imports this one.
import { two } from './cycleTwo.js'

export const one = () => two() + 1
