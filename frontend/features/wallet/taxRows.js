// The rows of a withdrawal's tax calculation, from the tax snapshot of a preview or record.
// Only the two labour methods have one; missing values read "-".
import { formatIncomeCents } from '../../shared/format/money.js'
import { taxMethodLabel } from './walletLabels.js'

const CUMULATIVE_EXPLANATION =
  '连续月数按自然年累计：某个月没有提现，连续累计会中断、之后重新累计；每年 1 月 1 日清零重新开始。本次预扣 = 累计应预扣税额 − 此前已预扣，算出为负时按 0，不退也不顺延。预扣的税款不是最终税负，次年 3 月 1 日至 6 月 30 日可在「个人所得税」App 办理年度汇算，多退少补。'
const PER_TIME_EXPLANATION =
  '按次预扣：每次提现单独计算，与其他月份无关。预扣的税款不是最终税负，次年 3 月 1 日至 6 月 30 日可在「个人所得税」App 办理年度汇算，多退少补。'

export const hasTaxDetail = (snapshot) => snapshot?.taxMethod === 'LABOR_CUMULATIVE' || snapshot?.taxMethod === 'PER_TIME'

const isNumber = (value) => Number.isSafeInteger(value)
const yuan = (cents) => (isNumber(cents) ? formatIncomeCents(cents) : '-')

// 2000 -> "20%", 250 -> "2.50%".
export function rateText(basisPoints) {
  if (!isNumber(basisPoints)) return '-'
  const whole = basisPoints % 100 === 0
  const value = whole ? String(basisPoints / 100) : `${Math.trunc(basisPoints / 100)}.${String(Math.abs(basisPoints % 100)).padStart(2, '0')}`
  return `${value}%`
}

export function taxDetailRows(snapshot) {
  if (!hasTaxDetail(snapshot)) return { rows: [], explanation: '' }
  const cumulative = snapshot.taxMethod === 'LABOR_CUMULATIVE'
  const month = isNumber(snapshot.taxYear) && isNumber(snapshot.taxMonth) ? `${snapshot.taxYear}年${snapshot.taxMonth}月（按提现申请月）` : '-'
  const rate = `${rateText(snapshot.rateBasisPoints)} / ${yuan(snapshot.quickDeductionCents)}`
  const rows = [
    ['计税方式', taxMethodLabel(snapshot.taxMethod)],
    ['计税月份', month],
    ['本次应税金额', yuan(snapshot.taxableCents)],
  ]
  if (cumulative) {
    rows.push(
      ['连续月数（含本月）', isNumber(snapshot.consecutiveMonths) ? `${snapshot.consecutiveMonths} 个月` : '-'],
      ['累计收入（含本次）', yuan(snapshot.cumulativeIncomeCents)],
      ['累计收入额（扣除费用后）', yuan(snapshot.cumulativeIncomeAmountCents)],
      ['累计减除费用', yuan(snapshot.cumulativeDeductionCents)],
      ['累计应纳税所得额', yuan(snapshot.cumulativeTaxableCents)],
      ['预扣率 / 速算扣除数', rate],
      ['累计应预扣税额', yuan(snapshot.cumulativeTaxCents)],
      ['此前已预扣', yuan(snapshot.priorWithheldCents)],
    )
  } else {
    rows.push(['收入额', yuan(snapshot.incomeAmountCents)], ['预扣率 / 速算扣除数', rate])
  }
  rows.push(['本次预扣个税', yuan(snapshot.taxCents)])
  return { rows: rows.map(([label, value]) => ({ label, value })), explanation: cumulative ? CUMULATIVE_EXPLANATION : PER_TIME_EXPLANATION }
}
