// @vitest-environment node
// The report repository against the in-process stand-in: a report with two screenshots
// the caller uploaded is received; the caller's reports and the blackroom are read back.
import { beforeEach, describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createReportRepository } from '../reportRepository.js'

const env = useStandin({ signedIn: true })
let repository
beforeEach(() => {
  repository = createReportRepository(env.win.http)
})

const screenshot = (name) => env.win.uploads.uploadFile(new File([new Uint8Array([137, 80, 78, 71])], name, { type: 'image/png' }))

describe('reports against the stand-in', () => {
  it('files a report with two screenshots, which the stand-in receives, and reads it back', async () => {
    const reasons = await repository.reasons('CHAT')
    const trade = reasons.find((reason) => reason.code === 'OFF_PLATFORM_TRADE')
    expect(trade).toMatchObject({ name: '引导线下交易', contentRequired: true, evidenceMaxCount: 6, contentMaxLength: 500 })
    await expect(repository.resolveTarget(' demo ')).rejects.toMatchObject({ message: '不能举报自己' })
    const target = await repository.resolveTarget(' demo2 ')
    expect(target).toMatchObject({ username: 'demo2', nickname: '演示大神', isProvider: false })

    const shots = [await screenshot('a.png'), await screenshot('b.png')]
    const context = { sceneType: 'CHAT', targetPublicUserId: target.publicUserId, conversationId: 'C2Cu1930000000000000002' }
    await repository.submit(
      context,
      target.publicUserId,
      trade.code,
      ' 对方要求私下转账 ',
      shots.map((shot) => shot.ossId),
    )

    const received = await env.admin.reports.last()
    expect(received).toMatchObject({
      reporter: 'demo',
      targetUsername: 'demo2',
      reasonCode: 'OFF_PLATFORM_TRADE',
      content: '对方要求私下转账',
      evidenceOssIds: shots.map((shot) => shot.ossId),
      source: { conversationId: 'C2Cu1930000000000000002' },
    })

    const page = await repository.myReports()
    expect(page.total).toBe(3)
    const mine = page.rows[0]
    expect(mine).toMatchObject({ id: received.id, status: 'PENDING', evidenceUrls: shots.map((shot) => shot.url) })
    expect(typeof mine.createTime).toBe('number')
    expect(await repository.myReport(received.id)).toEqual(mine)
    await expect(repository.myReport('999')).rejects.toMatchObject({ message: '举报记录不存在' })
  })

  it('refuses screenshots of another account and keeps nothing', async () => {
    const other = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
    await signIn(other, 'demo2')
    const theirs = await other.uploads.uploadFile(new File([new Uint8Array([1])], 'x.png', { type: 'image/png' }))
    const target = await repository.resolveTarget('demo2')
    await expect(repository.submit({ sceneType: 'CHAT' }, target.publicUserId, 'ABUSE', '', [theirs.ossId])).rejects.toMatchObject({
      message: '举报截图无效，请重新上传',
    })
    expect((await env.admin.reports.list()).length).toBe(2)
  })

  it('reads the blackroom with its times as UTC+08:00, and a ban the operator decides', async () => {
    const [latest, ...rest] = await repository.blackroom()
    expect(rest.length).toBe(3)
    expect(latest).toMatchObject({ maskedUsername: 'tr***', scope: 'ACCOUNT', banDurationCode: '30d', displayStatus: 'ACTIVE' })
    const [published] = await env.admin.reports.blackroom()
    expect(latest.banStartTime).toBe(Date.parse(`${published.banStartTime.replace(' ', 'T')}+08:00`))
    expect(await repository.blackroomDetail(latest.id)).toEqual(latest)
    expect((await repository.blackroom(2)).length).toBe(2)

    const [report] = await env.admin.reports.list()
    await env.admin.reports.decide(report.id, { status: 'APPROVED', resultAction: 'BAN', banDurationCode: 'forever', scope: 'COMMUNITY' })
    const [banned] = await repository.blackroom()
    expect(banned).toMatchObject({ scope: 'COMMUNITY', banDurationCode: 'forever', banExpireTime: null })
    await env.admin.setFault('report.blackroom', { status: 502 })
    await expect(repository.blackroom()).rejects.toMatchObject({ message: '服务繁忙，请稍后再试' })
    await env.admin.setFault('report.blackroom', { code: 500, msg: ' ' })
    await expect(repository.blackroom()).rejects.toMatchObject({ message: '获取小黑屋失败' })
  })
})
