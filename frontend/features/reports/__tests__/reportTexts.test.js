// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { mapBlackroom, mapReason, mapUserReport, reportSubmitBody } from '../reportRepository.js'
import {
  banDetailFromBlackroom,
  banDetailFromExtra,
  banDurationWithExpiry,
  banRestrictedLabels,
  banStatusText,
  blackroomReason,
  blackroomRestrictedLabel,
  blackroomTickerText,
  durationText,
  moderationCopy,
  reportPenaltyText,
  reportResultTitle,
  reportStatusMeta,
} from '../reportTexts.js'

// Server times are UTC+08:00 local times.
const beijing = (text) => Date.parse(`${text.replace(' ', 'T')}+08:00`)

describe('report and penalty texts', () => {
  it.each([
    ['7d', '7 天'],
    ['30d', '30 天'],
    ['forever', '永久'],
    ['', '--'],
    [null, '--'],
    ['12h', '12h'],
  ])('durationText(%j) is %j', (code, words) => expect(durationText(code)).toBe(words))

  it.each([
    ['APPROVED', '已核实', 'success', '举报已核实'],
    ['REJECTED', '未核实', 'warning', '举报未核实'],
    ['CLOSED', '已关闭', 'closed', '举报未核实'],
    ['PENDING', '待审核', 'pending', '平台审核中'],
    ['', '待审核', 'pending', '举报未核实'],
  ])('status %j', (status, label, tone, title) => {
    expect(reportStatusMeta(status)).toEqual({ label, tone })
    expect(reportResultTitle(status)).toBe(title)
  })

  it.each([
    [{ resultAction: 'WARN' }, '处理结果：平台警告'],
    [{ resultAction: '' }, '处理结果：已记录'],
    [{ resultAction: 'BAN', banDurationCode: '7d' }, '处理结果：封禁7 天'],
    [{ resultAction: 'BAN', banDurationCode: 'forever' }, '处理结果：封禁永久'],
  ])('penalty of %j', (report, words) => expect(reportPenaltyText(report)).toBe(words))

  it('names the labels by scope', () => {
    expect(moderationCopy('ACCOUNT')).toEqual({ scopeLabel: '账号封禁', reasonLabel: '封禁理由', startLabel: '封禁时间', durationLabel: '封禁期限' })
    expect(moderationCopy('COMMUNITY').durationLabel).toBe('限制期限')
  })
})

describe('records', () => {
  it('clamps a reason’s limits and drops nothing else of it', () => {
    expect(
      mapReason({ reasonCode: 'A', reasonName: '甲', evidenceMaxCount: 0, contentMaxLength: 99999, contentRequired: 'true', userSubmitTip: '说明' }),
    ).toEqual({
      code: 'A',
      name: '甲',
      description: '',
      contentRequired: true,
      evidenceMaxCount: 1,
      contentMaxLength: 5000,
      submitTip: '说明',
    })
    expect(mapReason({ reasonCode: 'B', evidenceMaxCount: 20, contentMaxLength: '0' })).toMatchObject({ evidenceMaxCount: 9, contentMaxLength: 1 })
  })

  it('reads scopes in any case and server times as UTC+08:00', () => {
    const record = mapBlackroom({ id: 5, scope: 'community', banStartTime: '2026-12-01 08:00:00', banExpireTime: null })
    expect([record.id, record.scope, record.banStartTime, record.banExpireTime]).toEqual(['5', 'COMMUNITY', Date.UTC(2026, 11, 1, 0, 0, 0), null])
    expect(mapBlackroom({ scope: 'other' }).scope).toBe('ACCOUNT')
    expect(mapUserReport({ evidenceUrls: ['', ' a ', null], createTime: '2026-12-01 00:00:00' })).toMatchObject({
      evidenceUrls: ['a'],
      createTime: Date.UTC(2026, 10, 30, 16),
    })
  })

  it('puts the context’s source into the submit body only when present', () => {
    const context = { sceneType: 'CHAT', conversationId: 'C2Cu2', orderNo: '', sourceType: 'MOMENT', targetDisplayName: '对方' }
    expect(reportSubmitBody(context, ' 19 ', 'FRAUD', ' 经过 ', ['1', '2'])).toEqual({
      targetPublicUserId: '19',
      sceneType: 'CHAT',
      reasonCode: 'FRAUD',
      content: '经过',
      evidenceOssIds: ['1', '2'],
      sourceConversationId: 'C2Cu2',
      sourceType: 'MOMENT',
    })
  })
})

describe('ban details', () => {
  it('reads a ban notice: nothing without scope and reason; the start as a server time; the expiry in epoch ms', () => {
    expect(banDetailFromExtra({ banLike: '1' })).toBeNull()
    expect(banDetailFromExtra({ scope: ' community ', banLike: '1', startTime: '2026-12-01 10:30:00', expireTime: '1767225600000', duration: ' 7d ' })).toEqual(
      {
        scope: 'COMMUNITY',
        reason: '违反平台规范',
        restricted: ['点赞'],
        duration: '7d',
        startTime: beijing('2026-12-01 10:30:00'),
        expireTime: 1767225600000,
        unbanned: false,
      },
    )
    expect(banDetailFromExtra({ reason: '刷单', banPost: '1', banComment: '1', banLike: '0', startTime: 'soon', expireTime: 'never' })).toMatchObject({
      scope: 'ACCOUNT',
      reason: '刷单',
      restricted: ['发布动态', '评论'],
      startTime: null,
      expireTime: null,
    })
  })

  it('words the restriction, duration and state', () => {
    const now = Date.UTC(2026, 11, 10)
    const account = { scope: 'ACCOUNT', restricted: ['点赞'], duration: '7d', expireTime: now - 1, unbanned: false }
    expect(banRestrictedLabels(account)).toEqual(['登录', '大神主页展示', '接单'])
    expect(banRestrictedLabels({ ...account, scope: 'COMMUNITY' })).toEqual(['点赞'])
    expect(banStatusText(account, now)).toBe('已到期（即将自动解除）')
    expect(banStatusText({ ...account, expireTime: now + 1 }, now)).toBe('限制中（到期自动解除）')
    expect(banStatusText({ ...account, duration: 'forever' }, now)).toBe('永久限制（不会自动解除）')
    expect(banStatusText({ ...account, unbanned: true }, now)).toBe('已解除')
    expect(banDurationWithExpiry({ duration: 'forever', expireTime: now }, () => 'x')).toBe('永久（不会自动解除）')
    expect(banDurationWithExpiry({ duration: '7d', expireTime: now }, () => '2026-12-10 08:00')).toBe('7 天 · 至 2026-12-10 08:00')
    expect(banDurationWithExpiry({ duration: '', expireTime: null })).toBe('--')
  })

  it('reads the blackroom: lines, reason and the detail of a record', () => {
    const community = mapBlackroom({
      maskedUsername: 'sp***',
      scope: 'COMMUNITY',
      reasonLabel: '社区功能限制：发布广告 ',
      banDurationCode: 'forever',
      displayStatus: 'EXPIRED',
    })
    const account = mapBlackroom({ maskedUsername: 'tr***', scope: 'ACCOUNT', reasonLabel: '引导线下交易', reasonDetail: '私下转账', banDurationCode: '30d' })
    expect(blackroomRestrictedLabel(community)).toBe('发布广告')
    expect(blackroomRestrictedLabel(account)).toBe('登录、大神主页展示、接单')
    expect(blackroomTickerText(account)).toBe('tr*** 因引导线下交易被封禁账号 30 天')
    expect(blackroomTickerText(community)).toBe('sp*** 因社区功能限制：发布广告被限制社区功能 永久')
    expect([blackroomReason(account), blackroomReason(community), blackroomReason(mapBlackroom({}))]).toEqual([
      '私下转账',
      '社区功能限制：发布广告',
      '违反平台规范',
    ])
    expect(banDetailFromBlackroom(community)).toMatchObject({ scope: 'COMMUNITY', restricted: [], duration: 'forever', unbanned: true })
  })
})
