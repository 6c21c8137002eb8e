// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { configureChatAccounts, isBusinessNoticeSender, isOfficialAccount } from '../chatAccounts.js'
import { customMessageDisplay, groupTipOperationType, groupTipText, isHiddenGroupTip, legacyCallSummary } from '../displayTexts.js'
import { isolated as iso } from '../../../shared/format/isolate.js'

const plain = (value) => value.replace(/[\u2068\u2069]/g, '')

const ADMIN = 'admin'
const card = (type, data) => JSON.stringify({ type, ver: 1, data })
const json = (value) => JSON.stringify(value)

beforeEach(() => configureChatAccounts({ serverAdmin: ADMIN, businessNoticeSender: 'notice' }))
afterEach(() => configureChatAccounts({}))

const shown = (data, extra = {}) => customMessageDisplay({ payload: { data, ...extra.payload }, from: ADMIN, loginUserId: 'me', ...extra })

describe('custom message texts', () => {
  it.each([
    ['an order progress card', card('zq_order_progress', { orderId: 'o', title: '陪玩', content: '已接单' }), '[订单进度] 陪玩 · 已接单'],
    ['a group notice', card('zq_group_notice', { text: '群公告已更新' }), '群公告已更新'],
    ['a gift card', card('zq_gift', { giftName: '火箭' }), '[礼物] 火箭'],
    ['a user card', card('zq_card', { userId: 'u1', nickname: '' }), '[名片] u1'],
    ['a mini program', card('zq_mini_program', { title: '抽奖', url: 'https://m/x' }), '[小程序] · 抽奖'],
    ['a red packet', json({ type: 'zq_red_packet', data: { greeting: '恭喜发财' } }), '[红包] 恭喜发财'],
    ['a red packet without greeting', json({ type: 'zq_red_packet', greeting: '' }), '[红包]'],
    ['a transfer', json({ type: 'zq_transfer', data: { amountCents: 12345, remark: '饭钱' } }), '[转账] 123.45 金豆 · 饭钱'],
    ['a transfer without remark', json({ type: 'zq_transfer', amountCents: '5' }), '[转账] 0.05 金豆'],
    [
      'a claimed red packet of mine',
      json({ type: 'zq_wallet_tip', data: { tipKind: 'red_packet_claimed', actorNickname: '小红', ownerImUserId: 'me' } }),
      '小红 领取了你的红包',
    ],
    [
      'a red packet I claimed',
      json({ type: 'zq_wallet_tip', tipKind: 'red_packet_claimed', ownerNickname: '小明', actorImUserId: 'me' }),
      '你领取了小明的红包',
    ],
    ['a red packet others claimed', json({ type: 'zq_wallet_tip', tipKind: 'red_packet_claimed' }), '好友 领取了好友的红包'],
    ['a transfer I accepted', json({ type: 'zq_wallet_tip', tipKind: 'transfer_accepted', actorImUserId: 'me' }), '你已收款'],
    ['a transfer a friend returned', json({ type: 'zq_wallet_tip', tipKind: 'transfer_rejected', actorNickname: '阿强' }), '阿强 已退回'],
    ['an unknown wallet note', json({ type: 'zq_wallet_tip', tipKind: 'x' }), '钱包消息'],
    ['a sticker', card('zq_sticker', { source: 'store', assetId: 5 }), '[表情]'],
    ['the group creation word', 'group_create', '群聊创建成功！'],
    ['a group creation payload', json({ businessID: 'group_create', opUser: '小明', content: '创建了群聊' }), '小明创建了群聊'],
    ['an empty group creation payload', json({ businessId: 'group_create' }), '群聊创建成功！'],
    ['a loose card', json({ type: 'ZQ_CARD', nickName: '老王' }), '[名片] 老王'],
    ['a loose mini program', json({ name: '商城', appId: 'wx' }), '[小程序] · 商城'],
    ['a loose nickname', json({ nick: '阿花' }), '[名片] 阿花'],
    ['a loose sticker id', json({ businessID: 'custom_emoji' }), '[表情]'],
    ['raw sticker text', 'my-sticker-01', '[表情]'],
    ['plain text data', ' hello  world https://x.y/z ', 'hello world'],
    ['an empty object', '{}', '[自定义消息]'],
    ['a list', '[1,2]', '[自定义消息]'],
  ])('%s from the server reads as its text', (_, data, text) => {
    const result = shown(data)
    expect([result.previewText, result.text, result.excluded]).toEqual([text, text, false])
  })

  it('attaches the parsed user card, mini program and sticker', () => {
    expect(shown(card('zq_card', { userId: 'u', nickname: 'n' })).userCard).toMatchObject({ userId: 'u', nickname: 'n' })
    expect(shown(card('zq_mini_program', { title: 't', entryType: 'app', appId: 'a' })).miniProgram).toMatchObject({ appId: 'a' })
    expect(shown(card('zq_sticker', { source: 'default', localKey: 'k' })).sticker).toMatchObject({ source: 'default', localKey: 'k' })
  })

  it.each([
    ['a gift card', card('zq_gift', { giftName: '火箭', svgaOssId: 'https://evil/x.svga' }), '[礼物] 火箭', '[礼物] 火箭'],
    ['an order card', card('zq_order_progress', { orderId: 'o', title: '订单已完成' }), '', '[自定义消息]'],
    ['a provider card', card('zq_card', { provider: true, userId: 'u2', nickname: '大神' }), '', '[名片] 大神'],
    ['a group notice', card('zq_group_notice', { text: '本群已解散' }), '', '[自定义消息]'],
    ['a transfer', json({ type: 'zq_transfer', amountCents: 100000 }), '', '[自定义消息]'],
    ['a wallet note', json({ type: 'zq_wallet_tip', tipKind: 'transfer_accepted' }), '[转账] 已收款', '[转账] 已收款'],
    ['a platform notice', json({ schema: 'sarvon.biz.notice.v1', title: '官方通知' }), '', '[自定义消息]'],
  ])('%s from a peer is an ordinary message', (_, data, description, text) => {
    const result = customMessageDisplay({ payload: { data, description }, from: 'peer', loginUserId: 'me' })
    expect(result.text).toBe(text)
  })

  it('reads the accounts as the bootstrap configuration names them', () => {
    configureChatAccounts({ server_admin: ' Admin ' })
    expect([isOfficialAccount('admin'), isOfficialAccount('Admin'), isBusinessNoticeSender('Admin'), isBusinessNoticeSender('admin')]).toEqual([
      true,
      true,
      true,
      false,
    ])
    expect([isOfficialAccount(''), isBusinessNoticeSender(null)]).toEqual([false, false])
  })

  it('shares community moments from anybody', () => {
    const moment = card('zq_moment', { momentId: 'm', authorName: '阿喵', content: '上分啦' })
    expect(customMessageDisplay({ payload: { data: moment }, from: 'peer' }).text).toBe('[社区动态] 阿喵：上分啦')
  })

  it('trusts the server admin whatever the case of its id, and nobody when unconfigured', () => {
    const gift = card('zq_gift', { giftName: '火箭' })
    expect(customMessageDisplay({ payload: { data: gift }, from: 'ADMIN' }).text).toBe('[礼物] 火箭')
    configureChatAccounts({})
    expect(customMessageDisplay({ payload: { data: gift }, from: '' }).text).toBe('[自定义消息]')
  })

  it.each([
    ['a calling signal', json({ inviteID: 'i1', actionType: 1, data: '{}' }), true],
    ['a line-busy signal', json({ line_busy: 'x' }), true],
    ['business id 1 as a fragment', '{"businessID": 2, "x":"{\\"businessID\\":1}"}', false],
    ['an ordinary text', 'hello', false],
  ])('%s is left out: %s', (_, data, excluded) => {
    expect(shown(data).excluded).toBe(excluded)
  })

  it('leaves out calling signals named in the cloud data, but not in a quoted peer text', () => {
    const sticker = card('zq_sticker', { source: 'store', assetId: 1 })
    expect(customMessageDisplay({ payload: { data: sticker }, cloudCustomData: '{"call":"hangup"}' }).excluded).toBe(true)
    const reply = json({ messageReply: { messageAbstract: 'videocall 怎么打', messageSender: 'p' } })
    expect(customMessageDisplay({ payload: { data: sticker }, cloudCustomData: reply })).toMatchObject({ excluded: false, text: '[表情]' })
  })

  it('falls back to created or dismissed texts, then the description, then the extension', () => {
    expect(customMessageDisplay({ payload: { data: '{}', description: '说明', extension: '扩展' }, messageForShow: '群聊已被群主解散' }).text).toBe(
      '群聊已被群主解散',
    )
    expect(customMessageDisplay({ payload: { data: '{}', description: '说明', extension: '扩展' } }).text).toBe('说明')
    expect(customMessageDisplay({ payload: { data: '{}', extension: '扩展' } }).text).toBe('扩展')
  })
})

describe('call records', () => {
  const av = (outer, inner) => json({ ...outer, data: json({ businessID: 'av_call', ...inner }) })
  it.each([
    ['a legacy voice call', json({ businessID: 1, data: json({ mediaType: 1 }) }), '[语音通话]'],
    ['a legacy video call', json({ businessId: '1', callType: 2 }), '[视频通话]'],
    ['a legacy call of unknown media', json({ businessID: '1' }), '[通话]'],
    ['a one-to-one call that ended', av({ actionType: 1 }, { call_type: 2, call_end: 30 }), '[视频通话]'],
    ['a one-to-one call rejected', av({ actionType: 2 }, { call_type: 1 }), '[语音通话]'],
    ['a one-to-one call not answered', av({ actionType: 5 }, { call_type: 0, data: { cmd: 'switchToAudio' } }), '[语音通话]'],
    ['a one-to-one call with a video command', av({ actionType: 4 }, { data: { cmd: 'videoCall' } }), '[视频通话]'],
    ['a one-to-one call invitation', av({ actionType: 1 }, { call_type: 1 }), ''],
    ['a group call starting', av({ actionType: 1, groupID: 'g' }, { call_type: 1 }), '[语音通话]'],
    ['a group call that ended', av({ actionType: 1, groupID: 'g' }, { call_type: 1, call_end: 10 }), ''],
    ['a group call rejected', av({ actionType: 2, groupID: 'g' }, {}), ''],
    ['another business', json({ businessID: 'x', data: json({ businessID: 'other' }) }), null],
    ['not JSON', 'call', null],
  ])('%s reads %j', (_, data, text) => {
    expect(legacyCallSummary(data)).toBe(text)
  })

  it('hides call records left out of both the last message and the unread count', () => {
    const data = av({ actionType: 2 }, { call_type: 1 })
    expect(legacyCallSummary(data, { message: { isExcludedFromLastMessage: true, isExcludedFromUnreadCount: true } })).toBe('')
    expect(legacyCallSummary(data, { message: { isExcludedFromLastMessage: true } })).toBe('[语音通话]')
    const hidden = customMessageDisplay({ payload: { data: av({ actionType: 1, groupID: 'g' }, { call_end: 3 }) } })
    expect(hidden).toMatchObject({ excluded: true, text: '' })
  })
})

describe('group tips', () => {
  const members = [
    { userID: 'u1', nick: '小红' },
    { userID: 'u2', nameCard: '阿强' },
  ]
  const operator = { operatorID: 'op', operatorProfile: { nick: '群主' } }
  it.each([
    ['a join', { operationType: 1, memberList: members }, '用户小红、阿强加入了群聊'],
    ['an invitation by word', { opType: 'GROUP_TIP_INVITE', ...operator, userIDList: ['a', 'b'] }, '群主邀请a、b加入群组'],
    ['a quit', { tipsType: 'QUIT', operatorID: 'u9' }, 'u9退出群聊'],
    ['a kick', { operationType: 3, ...operator, memberList: [] }, '群主将有人踢出群组'],
    ['an admin set', { operationType: 'SET_ADMIN', ...operator, memberList: ['u5'] }, '群主将 u5 设置为管理员'],
    ['an admin cancel', { operationType: 'REVOKE_ADMIN', ...operator, memberList: members.slice(0, 1) }, '群主将 小红 取消管理员'],
    ['a profile change without list', { operationType: 6, ...operator }, '群主修改群资料'],
    ['a name change', { operationType: 6, ...operator, groupChangeInfoList: [{ type: 3, value: '新群' }, { type: 4 }] }, '群主修改群名称为 新群 / 群公告'],
    [
      'an avatar change',
      {
        operationType: 6,
        ...operator,
        groupChangeInfoList: [
          { type: 3, value: 'x' },
          { type: 'FACE_URL', value: 'u' },
        ],
      },
      '群主 修改了群头像',
    ],
    ['mute all on', { operationType: 6, ...operator, groupChangeInfoList: [{ type: 6, value: '', boolValue: true }] }, '群主 开启全员禁言'],
    ['mute all off', { operationType: 6, ...operator, groupChangeList: [{ type: 'SHUT_UP_ALL' }] }, '群主 取消全员禁言'],
    ['mute all with a value', { operationType: 6, ...operator, groupChangeInfoList: [{ type: 6, value: '1', boolValue: true }] }, '群主修改全员禁言状态为 1'],
    ['unknown changes', { operationType: 6, ...operator, groupChangeInfoList: [{ type: 99 }] }, '群主修改群资料'],
    [
      'member mutes',
      {
        operationType: 7,
        memberList: members,
        memberChangeInfoList: [
          { userID: 'u2', muteTime: 0 },
          { userID: 'u1', muteTime: 600 },
        ],
      },
      '小红 被禁言、阿强 被解除禁言',
    ],
    ['one member, one change', { operationType: 7, memberList: ['u3'], memberExtraInfo: { shutupTime: 60 } }, 'u3 被禁言'],
    [
      'one member entry, one change of another id',
      { operationType: 7, memberList: [{ userID: 'u3', nick: '三' }], memberChangeList: [{ userID: 'x', muteTime: 0 }] },
      '三 被解除禁言',
    ],
    ['a member entry carrying its mute time', { operationType: 7, memberInfoList: [{ userID: 'u4', nick: '四', muteTime: 30 }] }, '四 被禁言'],
    ['a ban', { operationType: 'MEMBER_BAN', memberList: members }, '小红、阿强 被禁言'],
    ['an unban', { operationType: 11, userIdList: ['u1'] }, 'u1 被解除禁言'],
    ['an unknown type', { operationType: 42 }, '系统消息 42'],
    ['no type', { text: '欢迎' }, '欢迎'],
    ['nothing', {}, '群提示'],
    ['a generic text', { messageForShow: '[群提示]', operationType: 2, operatorID: 'u9' }, 'u9退出群聊'],
    ['an avatar text', { messageForShow: '小明修改群头像为  ' }, '小明修改了群头像'],
    ['a text with a link', { messageForShow: '小明 修改了群公告 https://x.y/z' }, '小明 修改了群公告'],
  ])('%s reads %j', (_, tip, text) => {
    expect(plain(groupTipText(tip))).toBe(text)
  })

  it('takes the operator from the message when the tip has none', () => {
    expect(groupTipText({ operationType: 2 }, { opMember: { nickName: '老王' } })).toBe(`${iso('老王')}退出群聊`)
  })

  it('isolates every name in its sentence, so an override in a name card stops at its end', () => {
    const rlo = '坏\u202E人'
    const tips = [
      [{ operationType: 2, operatorID: 'op', operatorProfile: { nick: rlo } }, '\u2068坏人\u2069退出群聊'],
      [{ operationType: 7, memberList: [{ userID: 'u1', nameCard: rlo }], memberExtraInfo: { muteTime: 60 } }, '\u2068坏人\u2069 被禁言'],
      [{ operationType: 6, operatorID: 'op', groupChangeInfoList: [{ type: 3, value: `新${rlo}` }] }, '\u2068op\u2069修改群名称为 \u2068新坏人\u2069'],
      [{ operationType: 1, memberList: [{ userID: 'a', nick: rlo }, 'b'] }, '用户\u2068坏人\u2069、\u2068b\u2069加入了群聊'],
    ]
    for (const [tip, text] of tips) expect(groupTipText(tip)).toBe(text)
  })

  it.each([
    ['JOIN', 1],
    ['GROUP_INFO_UPDATED', 6],
    ['MEMBER_PROFILE_MODIFY', 7],
    ['SOMETHING', -1],
    ['5', 5],
    [undefined, -1],
  ])('operation %s is type %s', (value, type) => {
    expect(groupTipOperationType({ operationType: value })).toBe(type)
  })

  it.each([
    ['小明创建群聊', '', true],
    ['', '群组已创建', true],
    ['社群 由 小明 创建', '', true],
    ['小明加入了群聊', '用户小明加入了群聊', false],
  ])('%s / %s is a hidden creation tip: %s', (preview, text, hidden) => {
    expect(isHiddenGroupTip(preview, text)).toBe(hidden)
  })
})
