// @vitest-environment node
// The business notice calls against the in-process stand-in: what the client sends is
// what the service takes, and what it answers reads back.
import { expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createBusinessNoticeRepository } from '../businessNoticeRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return createBusinessNoticeRepository(win.http)
}

it('pages, counts, marks read and deletes the signed-in account’s notices', async () => {
  const { ids } = await env.admin.notices.add('demo2', [
    { domain: 'HR', title: '入驻审核中', receiverRole: 'applicant', targetType: 'onboarding_progress' },
    { domain: 'ORDER', title: '群聊已建立', receiverRole: 'ORDER_SERVICE', targetExtra: { groupChatId: '@TGS#g1' }, actionRequired: true },
  ])
  const demo2 = await signedIn('demo2')
  expect(await demo2.unreadCounts()).toMatchObject({ total: 2, actionRequired: 1 })
  expect(await demo2.domainTotals()).toEqual({ HR: 1, ORDER: 1, REPORT: 0 })
  const page = await demo2.page({ pageNum: 1, pageSize: 20, domain: 'ORDER', unreadOnly: true })
  expect(page.total).toBe(1)
  expect(page.rows[0]).toMatchObject({ id: ids[1], receiverRole: 'ORDER_SERVICE', targetExtra: { groupChatId: '@TGS#g1' }, actionRequired: true, read: false })
  expect(typeof page.rows[0].createdAt).toBe('number')

  await demo2.markRead(ids[1])
  expect((await demo2.unreadCounts()).total).toBe(1)
  await demo2.markAllRead()
  expect((await demo2.unreadCounts()).total).toBe(0)
  await expect((await signedIn('demo')).markRead(ids[0])).rejects.toMatchObject({ message: '通知不存在或已删除' })
  await demo2.deleteBatch(ids)
  expect(await demo2.domainTotals()).toEqual({ HR: 0, ORDER: 0, REPORT: 0 })
})
