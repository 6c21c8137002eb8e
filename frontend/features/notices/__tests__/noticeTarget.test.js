// @vitest-environment node
// Where a pressed business notice leads, by its role, business type and target.
import { describe, expect, it, vi } from 'vitest'
import { businessNotice } from '../businessNoticeRepository.js'
import { createNoticeTargetOpener } from '../noticeTarget.js'

function setup(overrides = {}) {
  const done = []
  const deps = {
    markRead: vi.fn(async () => {}),
    bump: vi.fn(),
    raise: (event, detail) => done.push([event, detail]),
    openGroup: (id) => done.push(['group', id]),
    info: (text) => done.push(['info', text]),
    failure: (text) => done.push(['failure', text]),
    showBan: (detail) => done.push(['ban', detail.reason]),
    banFromExtra: (extra) => (extra.reason ? { reason: extra.reason } : null),
    banFromBlackroom: (record) => ({ reason: record.reasonLabel }),
    blackroomDetail: vi.fn(async (id) => ({ reasonLabel: `记录${id}` })),
    providerApplication: vi.fn(async () => ({ status: 'COMMUNICATING' })),
    hrApplication: vi.fn(async () => ({ status: 'REVIEW_PENDING' })),
    ...overrides,
  }
  return { open: createNoticeTargetOpener(deps), deps, done }
}
const read = (fields) => businessNotice({ id: '9', read: true, ...fields })

describe('opening a notice target', () => {
  it.each([
    [
      'an order-service notice with a group: the group only',
      { receiverRole: 'ORDER_SERVICE', targetType: 'ORDER_DETAIL', targetId: '5', targetExtraJson: '{"groupChatId":"@TGS#g"}' },
      [['group', '@TGS#g']],
    ],
    [
      'an order-service notice with a blank group: the workbench',
      { receiverRole: 'ORDER_SERVICE', targetType: 'ORDER_DETAIL', targetId: '5', targetExtra: { groupChatId: ' ' } },
      [['zq:open-workbench-order', { orderId: '5' }]],
    ],
    [
      'a group for another role is no jump',
      { receiverRole: 'USER', targetType: 'ORDER_DETAIL', targetId: '5', targetExtra: { groupChatId: 'g' } },
      [['zq:open-detail-sheet', { kind: 'order', orderId: '5' }]],
    ],
    [
      'an approved application',
      { receiverRole: 'APPLICANT', bizType: 'APPLICATION_PARTIALLY_APPROVED', targetType: 'ORDER_LIST' },
      [['zq:open-provider-desk', { section: 'center', identityPending: true }]],
    ],
    ['a report', { targetType: 'REPORT_DETAIL', targetId: '3' }, [['zq:open-detail-sheet', { kind: 'report', reportId: '3' }]]],
    ['a report without id', { targetType: 'REPORT_DETAIL' }, []],
    ['a staff order', { targetType: 'STAFF_ORDER_DETAIL', targetId: '5' }, [['zq:open-workbench-order', { orderId: '5' }]]],
    ['a dispute', { targetType: 'DISPUTE_DETAIL', targetId: '5' }, [['zq:open-detail-sheet', { kind: 'order', orderId: '5' }]]],
    ['an order without id', { targetType: 'PROVIDER_ORDER_DETAIL' }, []],
    ['the order list', { targetType: 'ORDER_LIST' }, [['zq:open-my-orders', {}]]],
    ['the provider orders', { targetType: 'PROVIDER_ORDER_LIST' }, [['zq:open-provider-desk', { section: 'orders' }]]],
    ['the order hall', { targetType: 'PROVIDER_ORDER_HALL' }, [['zq:open-provider-desk', { section: 'hall' }]]],
    ['the provider center', { targetType: 'PROVIDER_CENTER' }, [['zq:open-provider-desk', { section: 'center' }]]],
    ['the member center', { targetType: 'MEMBER_CENTER' }, [['zq:open-provider-desk', { section: 'contract', contractView: 'member' }]]],
    ['onboarding for another role', { receiverRole: 'USER', targetType: 'ONBOARDING_CONTRACT' }, [['zq:open-provider-onboarding', {}]]],
    ['a deposit for an applicant', { receiverRole: 'APPLICANT', targetType: 'CONTRACT_DEPOSIT' }, [['zq:open-provider-onboarding', {}]]],
    [
      'a deposit for a provider',
      { receiverRole: 'PROVIDER', targetType: 'CONTRACT_DEPOSIT', targetExtra: { contractNo: 'HT1' } },
      [['zq:open-provider-desk', { section: 'contract', contractNo: 'HT1' }]],
    ],
    [
      'a deposit without contract number',
      { targetType: 'CONTRACT_DEPOSIT', targetExtra: { contractNo: ' ' } },
      [['zq:open-provider-desk', { section: 'contract' }]],
    ],
    ['a quote', { targetType: 'QUOTE_DETAIL', targetId: '8' }, [['zq:open-detail-sheet', { kind: 'quote', quoteId: '8' }]]],
    ['an HR relation', { targetType: 'HR_RELATION_DETAIL', targetId: '4' }, [['zq:open-hr-workbench', { view: 'relation', id: '4' }]]],
    ['the HR relations', { targetType: 'HR_RELATION_DETAIL' }, [['zq:open-hr-workbench', { view: 'relations' }]]],
    ['the HR dashboard', { targetType: 'HR_DASHBOARD' }, [['zq:open-hr-workbench', { view: 'dashboard' }]]],
    ['an HR application under review', { targetType: 'HR_APPLICATION_DETAIL', targetId: '6' }, [['zq:open-hr-workbench', { view: 'application', id: '6' }]]],
    ['a ban with its detail in the extra', { targetType: 'BAN_DETAIL', targetId: '2', targetExtra: { reason: '辱骂' } }, [['ban', '辱骂']]],
    ['a ban without detail nor id', { targetType: 'BLACKROOM', content: '已处理' }, [['info', '已处理']]],
    ['a ban without anything', { targetType: 'BLACKROOM' }, [['info', '该处理无更多明细']]],
    ['a ban from its blackroom record', { targetType: 'BLACKROOM', targetId: '2' }, [['ban', '记录2']]],
    ['an unknown target', { targetType: 'SOMETHING' }, [['info', '请前往对应业务页面查看']]],
  ])('%s', async (_, fields, expected) => {
    const { open, done } = setup()
    await open(read(fields))
    expect(done).toEqual(expected)
  })

  it.each([
    ['approved', async () => ({ status: 'approved' }), [['zq:open-provider-desk', { section: 'center', identityPending: true }]]],
    ['still in progress', async () => ({ status: 'COMMUNICATING' }), [['zq:open-provider-onboarding', {}]]],
    ['unreadable', async () => Promise.reject(new Error('down')), [['zq:open-provider-onboarding', {}]]],
  ])("an applicant's onboarding progress, the application %s", async (_, providerApplication, expected) => {
    const { open, done } = setup({ providerApplication })
    await open(read({ receiverRole: 'APPLICANT', targetType: 'ONBOARDING_PROGRESS' }))
    expect(done).toEqual(expected)
  })

  it.each([
    ['approved: the relations', async () => ({ status: 'PARTIALLY_APPROVED' }), [['zq:open-hr-workbench', { view: 'relations' }]]],
    ['failing with its text', async () => Promise.reject(Object.assign(new Error('无权查看'))), [['failure', '无权查看']]],
    ['failing without text', async () => Promise.reject(new Error('')), [['failure', '申请详情加载失败']]],
  ])('an HR application %s', async (_, hrApplication, expected) => {
    const { open, done } = setup({ hrApplication })
    await open(read({ targetType: 'HR_CONTRACT', targetId: '6' }))
    expect(done).toEqual(expected)
  })

  it('a blackroom record that fails to load says so', async () => {
    const { open, done } = setup({ blackroomDetail: async () => Promise.reject(new Error('')) })
    await open(read({ targetType: 'BAN_DETAIL', targetId: '2' }))
    expect(done).toEqual([['failure', '处理明细加载失败']])
  })

  it('marks an unread notice read and bumps the revision, and opens it even when marking fails', async () => {
    const { open, deps, done } = setup()
    await open(businessNotice({ id: '9', read: false, targetType: 'ORDER_LIST' }))
    await vi.waitFor(() => expect(deps.bump).toHaveBeenCalledTimes(1))
    expect(deps.markRead).toHaveBeenCalledWith('9')

    const failing = setup({ markRead: vi.fn(async () => Promise.reject(new Error('down'))) })
    await failing.open(businessNotice({ id: '9', read: false, targetType: 'ORDER_LIST' }))
    expect(failing.done).toEqual([['zq:open-my-orders', {}]])
    expect(failing.deps.bump).not.toHaveBeenCalled()
    await open(read({ targetType: 'ORDER_LIST' }))
    expect(deps.markRead).toHaveBeenCalledTimes(1)
    expect(done).toHaveLength(2)
  })
})
