// The rules of a service order that hold whatever its store: its states and the actions and
// proof kinds between them, the sets the state machine reads, the defaults, the refusal
// texts other areas repeat, and the pure helpers on one order.
import { serverTimeText } from '../../wire.mjs'
import { GAMES } from '../groups/state.mjs'

export const ORDER_STATUSES = Object.freeze([
  'PENDING_PAYMENT',
  'PENDING_DISPATCH',
  'HALL_OPEN',
  'WAITING_ACCEPT',
  'ACCEPTED',
  'IN_SERVICE',
  'SUBMITTED',
  'REVIEW',
  'COMPLETED',
  'DISPUTE',
  'CANCELLED',
  'REFUNDED',
])

export const ACTIONS = Object.freeze(['ACCEPT', 'REJECT', 'START', 'SUBMIT', 'CONFIRM', 'CANCEL', 'REVIEW'])

export const PROOF_KINDS = Object.freeze(['LOGIN', 'START', 'FINISH', 'END'])

export const PROOF_ROOM = 9

export const DISPUTE_STATUSES = Object.freeze(['OPEN', 'PROCESSING', 'RESOLVED', 'REJECTED', 'CANCELLED'])

export const HALL_SIGNAL_SCHEMA = 'sarvon.hall.signal.v1'

export const GRAB_LOST = '手慢了，该订单已被其他大神接单'

// Statuses whose order group is gone.
export const GROUP_ENDED = new Set(['REVIEW', 'COMPLETED', 'CANCELLED', 'REFUNDED'])

// Orders a provider is serving at once (the concurrency limit counts these).
export const SERVING = new Set(['ACCEPTED', 'IN_SERVICE', 'SUBMITTED'])

export const COMPANION_KINDS = new Set(['COMPANION', 'PLAY', 'ACCOMPANY'])

export const COACHING_KINDS = new Set(['COACHING', 'BOOST', 'TRAINING'])

export const START_KINDS = new Set(['LOGIN', 'START'])

export const FINISH_KINDS = new Set(['FINISH', 'END'])

export const PROOF_LABELS = Object.freeze({ LOGIN: '开局截图', FINISH: '结单截图', START: '开黑截图', END: '结束截图' })

export const OPEN_DISPUTE = new Set(['OPEN', 'PROCESSING'])

// Where an intervention may be asked for, and where only the buyer's after-sale applies.
export const INTERVENTION = new Set(['ACCEPTED', 'IN_SERVICE', 'SUBMITTED'])

export const AFTER_SALE = new Set(['REVIEW', 'COMPLETED'])

export const HOUR_MS = 3600 * 1000

export const DAY_MS = 24 * HOUR_MS

export const FIRST_ORDER_ID = 1960000000000000001n

export const HALL_GROUP_ID = '@TGS#quillo_order_hall'

export const FIRST_TEMPLATE_ID = 1980000000000000001n

// The platform's package templates a reset starts with: two a game and service type,
// the first in a group, each offered in all of the game's zones.
export function defaultTemplates() {
  const list = []
  for (const game of GAMES) {
    for (const serviceType of ['COMPANION', 'COACHING']) {
      const word = serviceType === 'COMPANION' ? '陪玩' : '代练'
      list.push(
        { gameId: game.id, serviceType, packageName: `${game.gameName}${word}·1 小时`, priceCents: 3000, durationMinutes: 60, groupId: '1', groupName: '热门' },
        { gameId: game.id, serviceType, packageName: `${game.gameName}${word}·3 小时`, priceCents: 8800, durationMinutes: 180 },
      )
    }
  }
  return list
}

// `maxParts` 0 means the default of 5 shares (the owner's included).
export const DEFAULT_ORDER_SETTINGS = Object.freeze({ incomeRateBasisPoints: 8000, afterSaleDays: 7, proofTimeoutHours: 24, maxParts: 0 })

export const DEFAULT_ENTITLEMENT = Object.freeze({ active: true, level: 1, maxConcurrent: 5 })

export const NOT_FOUND = '订单不存在'

export const STALE = '订单已更新，请刷新后重试'

export const CONTRACT_LAPSED = '服务合同已到期，续约后才能接单'

export const PROVIDER_STOPPED = '大神服务已暂停，暂不能接单'

export const EXTERNAL_MISSING = '未找到该第三方订单，请核对订单号'

export const BIND_LOCKED = '绑定失败次数过多，请明天再试'

export const BIND_TRIES_A_DAY = 5

// A member's share of an income: whole cents, rounded down.
export const shareCents = (incomeCents, percent) => Math.floor((incomeCents * percent) / 100)

export const timeText = (ms) => (ms === null || ms === undefined ? null : serverTimeText(ms))

// Companion or coaching: the kind decides, else the proofs.
export function isCompanion(order) {
  if (COMPANION_KINDS.has(order.orderKind)) return true
  if (COACHING_KINDS.has(order.orderKind)) return false
  return order.proofs.some((proof) => proof.kind === 'START' || proof.kind === 'END')
}

// The proof kinds an order takes: one pair by its kind, either pair when the kind says neither.
export function allowedKinds(order) {
  if (COMPANION_KINDS.has(order.orderKind)) return new Set(['START', 'END'])
  if (COACHING_KINDS.has(order.orderKind)) return new Set(['LOGIN', 'FINISH'])
  return new Set(PROOF_KINDS)
}
