// A pure helper serves every layer, the lower ones too.
import { cents } from '../shared/format/money.js'

export const amount = (value) => cents(value)
