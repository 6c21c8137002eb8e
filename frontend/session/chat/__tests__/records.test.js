// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { configureChatAccounts } from '../chatAccounts.js'
import { isolated as iso } from '../../../shared/format/isolate.js'
import {
  attachVideoMessageMeta,
  fingerprint,
  imageChoice,
  mentionList,
  mergedSource,
  normalizeConversation,
  normalizeMergedMessages,
  normalizeMessage,
  readVideoMessageMeta,
  stableMessageId,
} from '../records/index.js'

const ME = 'me'
const now = () => 1_700_000_000_000
const options = { loginUserId: ME, now }
const read = (message, extra) => normalizeMessage(message, { ...options, ...extra })

beforeEach(() => configureChatAccounts({ serverAdmin: 'admin', businessNoticeSender: 'notice' }))
afterEach(() => configureChatAccounts({}))

describe('message records', () => {
  it.each([
    [
      'a fresh SDK text message of mine',
      {
        ID: 'm1',
        conversationID: 'C2Cpeer',
        type: 'TIMTextElem',
        flow: 'out',
        from: ME,
        to: 'peer',
        time: 1700000001,
        sequence: 7,
        payload: { text: 'hi\r\nthere ' },
      },
      {
        messageID: 'm1',
        kind: 'c2c',
        isSelf: true,
        userID: 'peer',
        flow: 'out',
        status: 'success',
        timestampMs: 1700000001000,
        sequence: 7,
        previewText: 'hi there',
        text: 'hi\nthere',
      },
    ],
    [
      'a group message with only a group id',
      { msgID: 'm2', groupID: 'g1', from: 'peer', type: 'TIMImageElem', payload: { imageInfoArray: [] } },
      { messageID: 'm2', conversationID: 'GROUPg1', kind: 'group', isSelf: false, flow: 'in', previewText: '[图片]', timestampMs: now() },
    ],
    [
      'a message still being sent',
      { ID: 'm3', conversationID: 'C2Cpeer', type: 'TIMTextElem', status: 'sending', payload: { text: '在吗' } },
      { previewText: '发送中… 在吗', status: 'sending' },
    ],
    [
      'an empty text being sent',
      { ID: 'm4', conversationID: 'C2Cpeer', type: 'TIMTextElem', status: 'unSend', payload: { text: ' ' } },
      { previewText: '发送中… [暂无消息]', text: '发送中… [暂无消息]' },
    ],
    [
      'a last-message snapshot',
      {
        conversationID: 'C2Cpeer',
        lastTime: 1700000002,
        lastSequence: 12,
        fromAccount: 'peer',
        type: 'TIMSoundElem',
        payload: { url: 'https://cdn/u.m4a', second: 3 },
      },
      { messageID: 'C2Cpeer:seq:12', from: 'peer', previewText: '[语音]', soundUrl: 'https://cdn/u.m4a', soundSecond: 3, sequence: 12 },
    ],
    [
      'a server body with elements',
      {
        conversationId: 'GROUPg',
        fromAccount: 'peer',
        seq: 3,
        elements: [{ type: 'TIMLocationElem', content: { description: '\n 公司\n楼下', latitude: '31.2', lng: 121 } }],
      },
      { messageID: 'GROUPg:seq:3', previewText: '[位置] 公司', text: '[位置] 公司', locationLatitude: 31.2, locationLongitude: 121 },
    ],
    [
      'a server body with messageBody',
      {
        conversationID: 'C2Cpeer',
        from: 'peer',
        random: 9,
        clientTime: 5,
        messageBody: [{ type: 'TIMFileElem', payload: { fileName: 'a.pdf', fileSize: 10, downloadUrl: 'https://cdn/f.pdf' } }],
      },
      { messageID: 'C2Cpeer:TIMFileElem:op:random:9:time:5', fileName: 'a.pdf', fileSize: 10, fileUrl: 'https://cdn/f.pdf', previewText: '[文件]' },
    ],
    [
      'a forwarded history',
      { ID: 'm5', conversationID: 'C2Cpeer', type: 'TIMRelayElem', payload: { title: '聊天记录', abstractList: [' a ', '', 'b'] } },
      { previewText: '[聊天记录]', text: '聊天记录', relayAbstractList: ['a', 'b'] },
    ],
    [
      'a sticker',
      {
        ID: 'm6',
        conversationID: 'C2Cpeer',
        type: 'TIMCustomElem',
        payload: { data: '{"type":"zq_sticker","ver":1,"data":{"source":"store","packId":1,"assetId":22}}' },
      },
      { previewText: '[表情]', stickerSource: 'store', stickerPackId: '1', stickerAssetId: '22' },
    ],
    ['an unknown element', { ID: 'm7', conversationID: 'C2Cpeer', type: 'TIMNewElem', messageForShow: '新消息 https://x' }, { previewText: '新消息' }],
    [
      'a group tip',
      { ID: 'm8', conversationID: 'GROUPg', type: 'TIMGroupTipElem', payload: { operationType: 2, operatorID: 'u9' } },
      { previewText: `${iso('u9')}退出群聊`, text: `${iso('u9')}退出群聊`, tipOperatorId: 'u9' },
    ],
    [
      'a group tip naming its operator',
      { ID: 'm9', conversationID: 'GROUPg', type: 'TIMGroupTipElem', payload: { operationType: 2, operatorID: 'u9', opMember: { nick: '老王' } } },
      { previewText: `${iso('老王')}退出群聊`, tipOperatorId: '' },
    ],
  ])('%s', (_, message, fields) => {
    const record = read(message)
    expect(record).toMatchObject(fields)
    expect(record.sdkMessage).toBe(message)
  })

  it.each([
    ['no conversation', { ID: 'x', type: 'TIMTextElem', payload: { text: 'a' } }],
    ['typing state', { ID: 'x', conversationID: 'C2Cpeer', type: 'TIMCustomElem', payload: { data: '{"businessID":"user_typing_status"' } }],
    ['a calling signal', { ID: 'x', conversationID: 'C2Cpeer', type: 'TIMCustomElem', payload: { data: '{"inviteID":"1","actionType":1}' } }],
    ['a creation tip', { ID: 'x', conversationID: 'GROUPg', type: 'TIMGroupTipElem', messageForShow: '小明创建群聊' }],
    [
      'a server silent delete',
      { ID: 'x', conversationID: 'C2Cadmin', from: 'admin', type: 'TIMTextElem', cloudCustomData: '{"tovelAction":"tovel_silent_delete"}' },
    ],
    [
      'a silent delete the server made',
      { ID: 'x', conversationID: 'C2Cp', from: 'p', modifier: 'admin', type: 'TIMTextElem', cloudCustomData: '{ "tovelSilentDelete": 1 }' },
    ],
    ['not an object', 'message'],
  ])('%s yields no record', (_, message) => {
    expect(read(message)).toBeNull()
  })

  it('keeps typing state and silent deletes when asked to', () => {
    const typing = { ID: 't', conversationID: 'C2Cpeer', type: 'TIMCustomElem', payload: { data: '{"businessID":"user_typing_status"}' } }
    expect(read(typing, { includeTypingStatus: true })).toMatchObject({ isTypingStatus: true })
    const deleted = { ID: 'd', conversationID: 'C2Cadmin', from: 'admin', type: 'TIMTextElem', cloudCustomData: '{"tovelSilentDelete":true}' }
    expect(read(deleted, { includeSilentDeleted: true })).toMatchObject({ isSilentDeleted: true })
  })

  it.each([
    ['a one-to-one revoke of mine', { conversationID: 'C2Cp', flow: 'out', isRevoked: true }, '您撤回了一条消息'],
    [
      'a one-to-one admin revoke',
      { conversationID: 'C2Cp', from: 'p', cloudCustomData: '{"isRevoke":true,"revokeByAdmin":true}', modifierRole: 'Admin' },
      '对方撤回了一条消息',
    ],
    [
      'a group admin revoke the service reports',
      { conversationID: 'GROUPg', from: 'p', cloudCustomData: '{"isRevoke":true,"revokeByAdmin":true}', modifierRole: 'OWNER' },
      '管理员撤回了一条消息',
    ],
    [
      'a group admin revoke claimed by the sender',
      { conversationID: 'GROUPg', from: 'p', nick: '阿强', cloudCustomData: '{"isRevoke":true,"revokeByAdmin":true}' },
      `${iso('阿强')}撤回了一条消息`,
    ],
    ['a group revoke by a member', { conversationID: 'GROUPg', from: 'p', nameCard: '群\u202E名片', isPlaceMessage: 2 }, '\u2068群名片\u2069撤回了一条消息'],
    ['a group revoke of mine', { conversationID: 'GROUPg', from: ME, msgFlagBits: 8 }, '您撤回了一条消息'],
    ['a group revoke of nobody known', { conversationID: 'GROUPg', lastMessageFlag: 8 }, '有人撤回了一条消息'],
  ])('%s reads %s', (_, fields, notice) => {
    const record = read({ ID: 'r', type: 'TIMTextElem', payload: { text: 'secret' }, ...fields })
    expect(record).toMatchObject({ isRevoked: true, previewText: notice, text: notice })
  })

  it('turns a stand-alone revoke event into a revoked record', () => {
    const record = read({ conversationID: 'GROUPg', sequence: 5, revoker: 'p', revokerInfo: { nick: 'x' }, nick: '小明' })
    expect(record).toMatchObject({ messageID: 'GROUPg:seq:5', isRevoked: true, text: `${iso('小明')}撤回了一条消息` })
  })

  it('believes the silent-delete marker only from the service', () => {
    const marked = { ID: 's', conversationID: 'C2Cp', from: 'p', type: 'TIMTextElem', payload: { text: 'x' } }
    expect(read({ ...marked, cloudCustomData: '{"tovelSilentDelete":true}' })).toMatchObject({ isSilentDeleted: false })
    expect(read({ ...marked, localCustomData: '{"tovelSilentDelete":true}' })).toBeNull()
    expect(read({ ...marked, localCustomData: JSON.stringify({ translatedText: '"tovelSilentDelete":true' }) })).toMatchObject({ isSilentDeleted: false })
  })

  it('reads edits, translations, receipts and the sender kind', () => {
    const record = read({
      ID: 'e',
      conversationID: 'C2Cnotice',
      from: 'notice',
      type: 'TIMTextElem',
      payload: { text: 'x' },
      cloudCustomData: ' {"messageEdited":{"edited":true,"editTime":1}} ',
      localCustomData: '{"translatedText":" 你好 "}',
      needReadReceipt: 'true',
      readReceiptInfo: { isPeerRead: true },
    })
    expect(record).toMatchObject({
      isEdited: true,
      translatedText: '你好',
      needReadReceipt: true,
      isPeerRead: true,
      fromServiceAccount: true,
      isPlatformNotice: true,
    })
    expect(read({ ID: 'e', conversationID: 'C2Cp', cloudCustomData: '{"messageEdited":"yes"}' }).isEdited).toBe(false)
  })

  const signal = JSON.stringify({ schema: 'sarvon.hall.signal.v1', event: 'OPEN', orderId: 'o' })
  const notice = JSON.stringify({ schema: 'sarvon.biz.notice.v1', title: '官方' })
  const gift = JSON.stringify({ type: 'zq_gift', ver: 1, data: { giftName: '火箭' } })
  it.each([
    ['a hall signal in a one-to-one chat', { from: 'p', payload: { data: signal } }, { text: '[自定义消息]', isPlatformNotice: false }],
    [
      'a notice schema from a peer',
      { from: 'p', payload: { data: notice, description: '系统通知' } },
      { text: '系统通知', isPlatformNotice: false, fromServiceAccount: false },
    ],
    ['a notice from the notice sender', { from: 'notice', payload: { data: notice } }, { isPlatformNotice: true, fromServiceAccount: true }],
    ['a gift card from a peer', { from: 'p', payload: { data: gift, description: '[礼物] 火箭' } }, { text: '[礼物] 火箭', fromServiceAccount: false }],
  ])('%s', (_, fields, expected) => {
    expect(read({ ID: 'c', conversationID: 'C2Cp', type: 'TIMCustomElem', ...fields })).toMatchObject(expected)
  })

  it('decodes custom data given as bytes', () => {
    const data = new TextEncoder().encode('{"type":"zq_card","ver":1,"data":{"userId":"u","nickname":"名"}}')
    expect(read({ ID: 'b', conversationID: 'C2Cp', type: 'TIMCustomElem', payload: { data } })).toMatchObject({
      previewText: '[名片] 名',
      userCard: { userId: 'u' },
    })
  })
})

describe('stable message ids', () => {
  const custom = (data, extra = {}) => ({ conversationID: 'C2Cp', from: 'p', type: 'TIMCustomElem', payload: { data }, ...extra })

  it.each([
    ['a client sequence', { conversationID: 'C2Cp', clientSequence: 4, type: 'TIMTextElem' }, 'C2Cp:client-seq:4'],
    ['a tip with time only', { conversationID: 'GROUPg', time: 9, type: 'TIMGroupTipElem', payload: { operationType: 1 } }, 'GROUPg:TIMGroupTipElem:1:time:9'],
    [
      'a calling signal',
      custom(JSON.stringify({ inviteID: 'i', actionType: '2', data: JSON.stringify({ data: { cmd: 'audioCall', inviter: 'x' } }) })),
      'C2Cp:custom-signal:i:action:2:cmd:audioCall:inviter:x:sender:p',
    ],
    ['a group signal without invite', custom(JSON.stringify({ groupID: 'g', inviter: 'y' }), { from: '' }), 'C2Cp:custom-signal:no-invite:group:g:inviter:y'],
    ['raw custom data', custom('hello'), `C2Cp:custom-raw:p:${fingerprint('hello')}`],
  ])('%s gives %s', (_, message, id) => {
    const source = mergedSource(message)
    const customData = typeof source.payload?.data === 'string' ? source.payload.data : ''
    expect(stableMessageId(message, source, { conversationId: message.conversationID, type: message.type, customData })).toBe(id)
  })

  it('hashes with 32-bit FNV-1a', () => {
    expect([fingerprint(''), fingerprint('a'), fingerprint('foobar')]).toEqual(['h811c9dc5', 'he40c292c', 'hbf9cf968'])
  })

  it('gives id-less messages the same id on every load', () => {
    const message = () => ({ conversationID: 'C2Cp', from: 'p', type: 'TIMTextElem', payload: { text: 'same' } })
    const first = normalizeMessage(message(), { now: () => 1 })
    const second = normalizeMessage({ ...message(), status: 'success' }, { now: () => 2 })
    expect(first.messageID).toBe(second.messageID)
    expect(first.messageID).toMatch(/^C2Cp:TIMTextElem:h[0-9a-f]+$/)
    expect(normalizeMessage({ ...message(), payload: { text: 'other' } }, { now }).messageID).not.toBe(first.messageID)
  })

  it('survives SDK objects with cycles and methods', () => {
    const message = { conversationID: 'C2Cp', type: 'TIMTextElem', payload: { text: 'x' }, send() {} }
    message.self = message
    expect(() => normalizeMessage(message, { now })).not.toThrow()
  })
})

describe('images and local video metadata', () => {
  const variant = (type, name, width) => ({ type, url: `https://cdn/${name}`, width, height: width })
  it.each([
    [
      'types 1, 2 and 4',
      [variant(1, 'large', 100), variant(2, 'thumb', 20), variant(4, 'big', 400)],
      { imageUrl: 'https://cdn/big', imagePreviewUrl: 'https://cdn/large', imageWidth: 400 },
    ],
    [
      'types 0, 1 and 2',
      [variant(0, 'orig', 900), variant(1, 'large', 100), variant(2, 'thumb', 20)],
      { imageUrl: 'https://cdn/thumb', imagePreviewUrl: 'https://cdn/orig', imageWidth: 20 },
    ],
    ['type 3 only', [variant(3, 'three', 30)], { imageUrl: 'https://cdn/three', imagePreviewUrl: 'https://cdn/three', imageWidth: 30 }],
    ['no variants', [], { imageUrl: 'https://cdn/orig-info', imagePreviewUrl: 'https://cdn/orig-info', imageWidth: 5 }],
  ])('%s', (_, imageInfoArray, fields) => {
    expect(imageChoice({ imageInfoArray, originalImageInfo: { url: 'https://cdn/orig-info', width: 5 } })).toMatchObject(fields)
  })

  it('fills a sent video from its local metadata, local object URLs first', () => {
    const sdkMessage = attachVideoMessageMeta(
      { ID: 'v', conversationID: 'C2Cp', payload: { videoUrl: 'https://cdn/v.mp4' } },
      { fileName: 'v.mp4', fileSize: 2048, durationSeconds: 9, videoUrl: 'blob:local', snapshotUrl: 'blob:snap', snapshotWidth: 320, snapshotHeight: 180 },
    )
    expect(sdkMessage).toMatchObject({
      type: 'TIMVideoFileElem',
      payload: { videoUrl: 'https://cdn/v.mp4', fileName: 'v.mp4', duration: 9, type: 'mp4', snapshot: { url: 'blob:snap' } },
    })
    expect(read(sdkMessage)).toMatchObject({
      videoUrl: 'blob:local',
      videoSecond: 9,
      videoSnapshotUrl: 'blob:snap',
      videoSnapshotWidth: 320,
      fileName: 'v.mp4',
      previewText: '[视频]',
    })

    const remote = attachVideoMessageMeta(
      { ID: 'w', conversationID: 'C2Cp', type: 'TIMVideoFileElem', payload: { videoUrl: 'https://cdn/w.mp4' } },
      { videoUrl: '/tmp/w.mp4', durationSeconds: 4 },
    )
    expect(read(remote)).toMatchObject({ videoUrl: 'https://cdn/w.mp4', videoSecond: 4 })
  })

  it('lets only web addresses and local object URLs of a peer message reach a src', () => {
    const media = (payload, type) => read({ ID: 'm', conversationID: 'C2Cp', from: 'p', flow: 'in', type, avatar: 'javascript:alert(1)', payload })
    const image = media({ imageInfoArray: [{ type: 1, url: 'javascript:alert(1)' }, variant(2, 't.png', 2)] }, 'TIMImageElem')
    const file = media({ fileName: 'a.pdf', url: 'file:///etc/passwd' }, 'TIMFileElem')
    const sound = media({ url: ' data:text/html,<script>1</script>', second: 2 }, 'TIMSoundElem')
    const video = media({ videoUrl: 'HTTPS://cdn/v.mp4', snapshotUrl: 'vbscript:x' }, 'TIMVideoFileElem')
    expect([image.imageUrl, image.imagePreviewUrl, image.avatar, file.fileUrl, sound.soundUrl, video.videoUrl, video.videoSnapshotUrl]).toEqual([
      'https://cdn/t.png',
      'https://cdn/t.png',
      '',
      '',
      '',
      'HTTPS://cdn/v.mp4',
      '',
    ])
  })

  it('ignores local metadata that says nothing', () => {
    expect(readVideoMessageMeta('{"zqVideoMessageMeta":{"mimeType":"video/mp4"}}')).toBeNull()
    expect(readVideoMessageMeta('{"zqVideoMessageMeta":{"name":"a","second":"3"}}')).toMatchObject({ fileName: 'a', durationSeconds: 3 })
    expect(readVideoMessageMeta('not json')).toBeNull()
  })
})

describe('merged records', () => {
  it('gives embedded messages the record conversation and owner, and keeps SDK instances', () => {
    class SdkMessage {
      constructor(fields) {
        Object.assign(this, fields)
      }
      toServerFormat() {
        return {}
      }
    }
    const instance = new SdkMessage({ ID: 'a', type: 'TIMTextElem', from: 'x', payload: { text: 'one' } })
    const plain = { ID: 'b', type: 'TIMTextElem', from: 'y', payload: { text: 'two' } }
    const group = normalizeMergedMessages({ conversationID: 'GROUPg', kind: 'group', groupID: 'g' }, [instance, plain, null], options)
    expect(group.map((record) => [record.conversationID, record.groupID, record.text])).toEqual([
      ['GROUPg', 'g', 'one'],
      ['GROUPg', 'g', 'two'],
    ])
    expect(group[0].sdkMessage).toBe(instance)
    expect(group[1].sdkMessage).toBeNull()
    const c2c = normalizeMergedMessages({ kind: 'c2c', to: 'peer' }, [{ ID: 'c', type: 'TIMTextElem', payload: { text: 't' } }], options)
    expect(c2c[0]).toMatchObject({ conversationID: 'C2Cpeer', userID: 'peer' })
  })
})

describe('conversation records', () => {
  it.each([
    [
      'a one-to-one conversation',
      {
        conversationID: 'C2Cpeer',
        type: 'C2C',
        unreadCount: 3,
        isPinned: true,
        messageRemindType: 'AcceptNotNotify',
        userProfile: { userID: 'peer', nick: '小明', avatar: 'a.png' },
        lastMessage: { lastTime: 1700000003, fromAccount: ME, type: 'TIMTextElem', payload: { text: '好的 https://x' }, isPeerRead: true },
        draftText: ' 草稿 ',
      },
      {
        id: 'C2Cpeer',
        kind: 'c2c',
        userId: 'peer',
        title: '小明',
        preview: '好的',
        previewBody: '好的',
        unread: 3,
        pinned: true,
        muted: true,
        avatar: 'a.png',
        sortTimeMs: 1700000003000,
        lastMessageIsSelf: true,
        lastMessagePeerRead: true,
        draftText: '草稿',
      },
    ],
    [
      'a group without name or avatar',
      { conversationID: 'GROUPg1', type: 'GROUP', groupProfile: { groupID: 'g1', memberCount: 12 }, recvOpt: 2, orderKey: 1700000004123 },
      { kind: 'group', title: '群聊', avatar: '群', members: 12, muted: true, sortTimeMs: 1700000004123, preview: '' },
    ],
    ['a server-style group id', { conversationID: 'group_g2', showName: 'abc' }, { kind: 'group', title: 'abc', avatar: 'A', sortTimeMs: now() }],
    ['a remark', { conversationID: 'C2C@u1', remark: '老板', lastMessage: { friendRemark: '' } }, { userId: 'u1', title: '老板', muted: false }],
    [
      'a last message that is a calling signal',
      { conversationID: 'C2Cp', lastMessage: { type: 'TIMCustomElem', payload: { data: '{"inviteID":"x"}' } } },
      { preview: '', lastMessageType: 'TIMCustomElem' },
    ],
    [
      'a last message that is typing state',
      { conversationID: 'C2Cp', lastMessage: { type: 'TIMCustomElem', payload: { data: '{"businessID":"user_typing_status"}' } } },
      { lastMessageIsWeakSignal: true },
    ],
    [
      'a revoked last message in a group',
      { conversationID: 'GROUPg', lastMessage: { isRevoked: true, fromAccount: 'p', nick: '阿强', type: 'TIMTextElem' } },
      { preview: `${iso('阿强')}撤回了一条消息`, lastMessageIsRevoked: true, lastMessageSenderId: 'p', lastMessageSenderNick: '阿强' },
    ],
  ])('%s', (_, conversation, fields) => {
    expect(normalizeConversation(conversation, options)).toMatchObject(fields)
  })

  it.each([
    ['no id', { type: 'C2C' }],
    ['the system conversation', { conversationID: 'C2C@TIM#SYSTEM' }],
    ['a system type', { conversationID: 'x', type: '@TIM#SYSTEM' }],
    ['a channel by type', { conversationID: 'GROUPhall', groupProfile: { type: 'AVChatRoom' } }],
    ['a joined channel', { conversationID: 'GROUPhall2' }],
  ])('%s yields no record', (_, conversation) => {
    expect(normalizeConversation(conversation, { ...options, realtimeChannelIds: new Set(['hall2']) })).toBeNull()
  })

  it('remembers group kinds', () => {
    const remember = vi.fn()
    normalizeConversation({ conversationID: 'GROUPc', type: 'GROUP', groupProfile: { groupID: 'c', type: 'Community' } }, { rememberGroupKind: remember })
    expect(remember).toHaveBeenCalledWith('c', 'Community')
  })

  it.each([
    [
      'sorted by sequence',
      [
        { atTypeArray: [2], messageSequence: 9 },
        { atType: 1, sequence: 5 },
      ],
      ['at-me', 'at-all'],
      { atMe: true, atAll: true },
    ],
    [
      'without sequences, by kind',
      [{ atType: 2 }, { atTypeArray: [1, 1] }, { atTypeArray: [1, 2] }],
      ['at-all-at-me', 'at-me', 'at-all'],
      { atMe: true, atAll: true },
    ],
    ['mention of everyone only', [{ atTypeArray: [2, 0] }, { atType: 0 }], ['at-all'], { atMe: false, atAll: true }],
    ['an entry of type 3', [{ atType: 3, seq: 1 }], ['at-all-at-me'], { atMe: true, atAll: true }],
  ])('mentions %s', (_, list, kinds, flags) => {
    expect(mentionList(list).map((entry) => entry.kind)).toEqual(kinds)
    expect(normalizeConversation({ conversationID: 'GROUPg', groupAtInfoList: list }, options)).toMatchObject({ ...flags, atInfoSynced: true })
  })
})
