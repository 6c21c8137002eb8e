import { formatDeposit } from '../../format/money.js'

// A value that is not a finite number counts as 0.
export const yuanText = (yuan) => formatDeposit(typeof yuan === 'number' && Number.isFinite(yuan) ? yuan : 0)
