// Premium id levels (read by their first letter) with their names, effects and colours,
// and the readers of store entries, purchase records and the purchase's answer.
import { field, int, money, serverTime, text } from '../../api/envelope.js'

export const PremiumLevel = Object.freeze({ S: 'S', A: 'A', B: 'B' })

export const PREMIUM_LEVELS = Object.freeze({
  S: { name: '至尊', effect: '星芒特效', fg: '#f8e7a8', border: '#b98a32', glow: '#f5c453', glow2: '#fb923c', heroStart: '#1a140c', heroEnd: '#24180f' },
  A: { name: '臻藏', effect: '流光特效', fg: '#feced6', border: '#c53a58', glow: '#fb7185', glow2: '#ef4444', heroStart: '#1c0a10', heroEnd: '#2a1018' },
  B: { name: '精选', effect: '柔光特效', fg: '#e9d5ff', border: '#8b6ad8', glow: '#a78bfa', glow2: '#ec4899', heroStart: '#16102c', heroEnd: '#241848' },
})

// "S…" is S, "B…" or nothing is B, anything else A.
export function premiumLevelOf(value) {
  const first = text(value).charAt(0).toUpperCase()
  if (first === '') return PremiumLevel.B
  if (first === PremiumLevel.S || first === PremiumLevel.B) return first
  return PremiumLevel.A
}

export const premiumLevelInfo = (value) => PREMIUM_LEVELS[premiumLevelOf(value)]

// The store's level filter: label and the value sent ('' sends none).
export const LEVEL_FILTERS = Object.freeze([
  { value: '', label: '全部' },
  { value: PremiumLevel.S, label: '至尊' },
  { value: PremiumLevel.A, label: '臻藏' },
  { value: PremiumLevel.B, label: '精选' },
])

// The algorithm's names are the wire's; the data model's names are read when they are absent.
const first = (source, ...names) => {
  for (const name of names) {
    const value = source[name]
    if (value !== undefined && value !== null && text(value) !== '') return value
  }
  return undefined
}

// price: whole cents of beans, or null when the server sent none.
export function storeEntryFrom(row) {
  return {
    poolId: text(first(row, 'id', 'poolId')),
    number: text(first(row, 'username', 'value')),
    digitLength: int(first(row, 'digitLen', 'digitLength')),
    level: premiumLevelOf(first(row, 'premiumLevel', 'level')),
    price: money(first(row, 'premiumPrice', 'price')),
  }
}

export function purchaseRecordFrom(row) {
  return {
    id: text(row.id),
    number: text(first(row, 'username', 'value')),
    oldNumber: text(first(row, 'oldUsername', 'oldValue')),
    level: premiumLevelOf(first(row, 'premiumLevel', 'level')),
    price: money(first(row, 'premiumPrice', 'price')),
    purchaseTime: serverTime(row.purchaseTime),
  }
}

export function purchaseResultFrom(data) {
  const source = data && typeof data === 'object' ? data : {}
  return {
    number: text(first(source, 'username', 'value')),
    oldNumber: text(first(source, 'oldUsername', 'oldValue')),
    level: premiumLevelOf(first(source, 'premiumLevel', 'level')),
  }
}

// From the user record: the number, nickname, whether it is a premium id and its level,
// whether the wallet is active ("3") and the beans balance in whole cents.
export function premiumOwnerFrom(user) {
  const source = user && typeof user === 'object' ? user : {}
  const number = text(source.username) || text(source.userName) || '--'
  const flag = field(source, 'isPremiumId')
  return {
    number,
    nickname: text(source.nickname) || number,
    isPremiumId: flag === true || flag === 1 || text(flag) === '1' || text(flag).toLowerCase() === 'true',
    level: premiumLevelOf(source.premiumLevel),
    walletActive: (text(source.walletStatus) || '0') === '3',
    balance: money(source.balance) ?? 0,
  }
}

// What the preview's button says and whether it buys.
export function purchaseGate(owner, entry) {
  if (!owner.walletActive) return { label: '请先开通钱包', enabled: false, reason: 'wallet' }
  if (entry.price === null || owner.balance < entry.price) return { label: '金豆余额不足', enabled: false, reason: 'balance' }
  return { label: '确认购买并更换', enabled: true, reason: '' }
}
