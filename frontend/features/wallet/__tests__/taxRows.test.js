// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { rateText, taxDetailRows } from '../taxRows.js'

describe('tax rows', () => {
  it('lists the cumulative calculation with missing values as "-"', () => {
    const { rows, explanation } = taxDetailRows({
      taxMethod: 'LABOR_CUMULATIVE',
      taxYear: 2027,
      taxMonth: 3,
      taxableCents: 500000,
      consecutiveMonths: 3,
      rateBasisPoints: 1000,
      quickDeductionCents: 252000,
      taxCents: 0,
    })
    expect(rows.map((row) => row.label)).toEqual([
      '计税方式',
      '计税月份',
      '本次应税金额',
      '连续月数（含本月）',
      '累计收入（含本次）',
      '累计收入额（扣除费用后）',
      '累计减除费用',
      '累计应纳税所得额',
      '预扣率 / 速算扣除数',
      '累计应预扣税额',
      '此前已预扣',
      '本次预扣个税',
    ])
    expect(rows.slice(0, 4).map((row) => row.value)).toEqual(['劳务报酬累计预扣', '2027年3月（按提现申请月）', '¥5000.00', '3 个月'])
    expect(rows[4].value).toBe('-')
    expect(rows[8].value).toBe('10% / ¥2520.00')
    expect(explanation).toMatch(/^连续月数按自然年累计/)
  })

  it('has no rows for payroll and the per-time rows otherwise', () => {
    expect(taxDetailRows({ taxMethod: 'PAYROLL' }).rows).toEqual([])
    expect(taxDetailRows({ taxMethod: 'PER_TIME' }).rows.map((row) => row.label)).toEqual([
      '计税方式',
      '计税月份',
      '本次应税金额',
      '收入额',
      '预扣率 / 速算扣除数',
      '本次预扣个税',
    ])
    expect([2000, 250, 0, null].map(rateText)).toEqual(['20%', '2.50%', '0%', '-'])
  })
})
