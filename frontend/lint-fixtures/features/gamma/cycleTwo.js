export const two = () => 2
export const load = () => import('./cycleOne.js')
