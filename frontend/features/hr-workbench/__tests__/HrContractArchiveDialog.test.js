// @vitest-environment happy-dom
// One archived contract: closed by Escape, by a click beside it and by "关闭"; dates in the
// staff format and deposits in the deposit format, whatever the host's locale.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { relationDetailOf } from '../hrRecords.js'
import HrContractArchiveDialog from '../components/HrContractArchiveDialog.vue'

afterEach(unmountAll)

const contract = () =>
  relationDetailOf({
    id: '9',
    contracts: [
      {
        contractNo: 'HT202612',
        contractType: 'RENEWAL',
        status: 'REJECTED',
        startTime: '2026-12-17 09:49:02',
        endTime: '2027-01-06 23:59:59',
        submittedTime: '2026-12-17 09:49:02',
        depositRequiredAmount: '1000',
        depositPaidAmount: '250.5',
        depositForfeitedAmount: '-30',
        scopes: [],
      },
    ],
  }).contracts[0]

function open() {
  const context = { openImages: vi.fn(), openExternal: vi.fn() }
  const { events } = mount(HrContractArchiveDialog, { context, contract: contract() })
  const card = document.querySelector('[data-testid="hr-contract-archive"]')
  return { events, card }
}

describe('the contract archive dialog', () => {
  it('shows staff dates and deposit amounts', () => {
    const { card } = open()
    const text = card.textContent.replace(/\s+/g, ' ')
    expect(text).toContain('2026-12-17 – 2027-01-06')
    expect(text).toMatch(/提交时间\d{4}-\d{2}-\d{2} \d{2}:\d{2}审核时间—/)
    expect(text).toContain('应缴金额¥1000.00')
    expect(text).toContain('已缴金额¥250.50')
    expect(text).toContain('累计罚没-¥30.00')
    expect(text).toContain('当前可退¥0.00')
    // The relations' words, not the applications'.
    expect(text).toContain('续约合同 · 已驳回')
  })

  it.each([
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))],
    ['a click beside it', (card) => card.parentElement.dispatchEvent(new MouseEvent('click', { bubbles: true }))],
    ['关闭', (card) => card.querySelector('button[aria-label="关闭"]').click()],
  ])('closes on %s', async (_, act) => {
    const { events, card } = open()
    await nextTick()
    act(card)
    expect(events).toEqual([['close']])
  })
})
