// The withdrawal fee and the income tax withheld at a withdrawal, in integer cents. The tax
// follows the labour-income withholding: per time (a fixed expense deduction, three
// rates), or cumulative within a calendar year over the run of consecutive months that
// had a withdrawal (expenses at 20%, 5,000 yuan a month deducted, seven rates).

// Half up, on non-negative integers.
const share = (cents, basisPoints) => Math.floor((cents * basisPoints + 5000) / 10000)

export const TaxMethod = Object.freeze({ cumulative: 'LABOR_CUMULATIVE', perTime: 'PER_TIME', payroll: 'PAYROLL' })

// Basis points of a percent text ("0.29" -> 29): at most two decimals, never a float.
export function percentTextBasisPoints(text) {
  const match = /^(\d{1,3})(?:\.(\d{1,2}))?$/.exec(String(text ?? '').trim())
  if (!match) return null
  return Number(match[1]) * 100 + Number((match[2] ?? '').padEnd(2, '0'))
}

export function withdrawFee(amountCents, { feeRateBasisPoints, minFeeCents }) {
  return Math.max(minFeeCents, share(amountCents, feeRateBasisPoints))
}

const PER_TIME_RATES = [
  { upTo: 2_000_000, rate: 2000, quick: 0 },
  { upTo: 5_000_000, rate: 3000, quick: 200_000 },
  { upTo: Infinity, rate: 4000, quick: 700_000 },
]

const CUMULATIVE_RATES = [
  { upTo: 3_600_000, rate: 300, quick: 0 },
  { upTo: 14_400_000, rate: 1000, quick: 252_000 },
  { upTo: 30_000_000, rate: 2000, quick: 1_692_000 },
  { upTo: 42_000_000, rate: 2500, quick: 3_192_000 },
  { upTo: 66_000_000, rate: 3000, quick: 5_292_000 },
  { upTo: 96_000_000, rate: 3500, quick: 8_592_000 },
  { upTo: Infinity, rate: 4500, quick: 18_192_000 },
]

const bracket = (table, cents) => table.find((row) => cents <= row.upTo)
export const MONTHLY_DEDUCTION_CENTS = 500_000

// The tax of one withdrawal with its snapshot (what the client's tax detail lists).
// `history` is this year's earlier withholdings [{ month, taxableCents, taxCents }].
export function withdrawTax({ method, taxableCents, year, month, history }) {
  const base = { method, taxYear: year, taxMonth: month, taxableCents }
  if (method === TaxMethod.payroll || taxableCents === 0) return { ...base, taxCents: 0 }
  if (method === TaxMethod.perTime) {
    const incomeAmountCents = taxableCents <= 400_000 ? Math.max(0, taxableCents - 80_000) : share(taxableCents, 8000)
    const row = bracket(PER_TIME_RATES, incomeAmountCents)
    const taxCents = Math.max(0, share(incomeAmountCents, row.rate) - row.quick)
    return { ...base, incomeAmountCents, rateBasisPoints: row.rate, quickDeductionCents: row.quick, taxCents }
  }
  // The run of consecutive months up to this one; a month without a withdrawal ends it.
  const byMonth = new Map()
  for (const entry of history) byMonth.set(entry.month, [...(byMonth.get(entry.month) ?? []), entry])
  let first = month
  while (first > 1 && byMonth.has(first - 1)) first -= 1
  const run = history.filter((entry) => entry.month >= first && entry.month <= month)
  const consecutiveMonths = month - first + 1
  const cumulativeIncomeCents = run.reduce((sum, entry) => sum + entry.taxableCents, taxableCents)
  const cumulativeIncomeAmountCents = share(cumulativeIncomeCents, 8000)
  const cumulativeDeductionCents = MONTHLY_DEDUCTION_CENTS * consecutiveMonths
  const cumulativeTaxableCents = Math.max(0, cumulativeIncomeAmountCents - cumulativeDeductionCents)
  const row = bracket(CUMULATIVE_RATES, cumulativeTaxableCents)
  const cumulativeTaxCents = Math.max(0, share(cumulativeTaxableCents, row.rate) - row.quick)
  const priorWithheldCents = run.reduce((sum, entry) => sum + entry.taxCents, 0)
  return {
    ...base,
    consecutiveMonths,
    cumulativeIncomeCents,
    cumulativeIncomeAmountCents,
    cumulativeDeductionCents,
    cumulativeTaxableCents,
    rateBasisPoints: row.rate,
    quickDeductionCents: row.quick,
    cumulativeTaxCents,
    priorWithheldCents,
    taxCents: Math.max(0, cumulativeTaxCents - priorWithheldCents),
  }
}
