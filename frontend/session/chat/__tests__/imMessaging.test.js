// The messaging operations of the chat client over a fake SDK: the send steps and their
// texts in order, each message kind, mentions, resend, revoke, edit, delete, forward,
// merged records, favourites, downloads, translation, voice to text and the
// conversation settings.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { save, writeFile } from '../../../app/bridge/plugins.js'
import { ImService } from '../imService.js'
import { TYPES } from '../sdk/constants.js'

vi.mock('../../../app/bridge/plugins.js', () => ({ open: vi.fn(), readFile: vi.fn(), stat: vi.fn(), save: vi.fn(), writeFile: vi.fn() }))

const TYPE_OF = {
  createTextMessage: TYPES.MSG_TEXT,
  createTextAtMessage: TYPES.MSG_TEXT,
  createImageMessage: TYPES.MSG_IMAGE,
  createVideoMessage: TYPES.MSG_VIDEO,
  createAudioMessage: TYPES.MSG_AUDIO,
  createFileMessage: TYPES.MSG_FILE,
  createCustomMessage: TYPES.MSG_CUSTOM,
  createForwardMessage: TYPES.MSG_TEXT,
}

const sdkError = (code, message = 'refused') => Object.assign(new Error(message), { code })

// A fake SDK instance: creations are recorded and answer unsent messages; sends succeed
// unless the test says otherwise.
function fakeTim(overrides = {}) {
  const created = []
  const tim = {
    created,
    setLogLevel() {},
    registerPlugin() {},
    on() {},
    sendMessage: vi.fn(async (message) => ({ code: 0, data: { message: { ...message, ID: `S-${message.ID}`, status: 'success' } } })),
    ...overrides,
  }
  for (const name of Object.keys(TYPE_OF)) {
    if (name in overrides) continue
    tim[name] = vi.fn((options) => {
      const message = {
        ID: `local-${created.length + 1}`,
        conversationID: `${options.conversationType}${options.to}`,
        conversationType: options.conversationType,
        to: options.to,
        from: 'me',
        flow: 'out',
        isSelf: true,
        type: TYPE_OF[name],
        payload: name === 'createForwardMessage' ? { ...options.payload.payload } : (options.payload ?? {}),
        status: 'unSend',
        time: 1_700_000_000,
        cloudCustomData: options.cloudCustomData ?? '',
      }
      created.push([name, options])
      return message
    })
  }
  return tim
}

function client(tim = fakeTim(), { appId = 1, fetch } = {}) {
  const loadSdk = vi.fn(async () => ({ create: () => tim, EVENT: {}, TYPES }))
  const im = new ImService({
    loadSdk,
    loadUploadPlugin: async () => ({}),
    appId: () => appId,
    storage: { get: () => null },
    debugLog: () => {},
    raiseEvent: () => {},
    fetch,
  })
  im.loginUserId = 'me'
  return { im, tim, loadSdk }
}

const textRequest = (extra = {}) => ({ conversationID: 'C2Cbob', kind: 'c2c', text: 'hi', ...extra })

afterEach(() => vi.restoreAllMocks())

describe('sending: the steps and their texts in order', () => {
  const cases = [
    ['a blank conversation id', () => client(), { conversationID: '  ' }, '会话ID缺失', false],
    ['a text of line breaks and blanks, before the client starts', () => client(), { text: '\r\n  \n ' }, '消息内容不能为空', false],
    ['a client that cannot start', () => client(fakeTim(), { appId: 0 }), {}, 'IM初始化失败', false],
    [
      'a started client without SDK',
      () => {
        const made = client()
        made.im.init = async () => ((made.im.initialized = true), true)
        return made
      },
      {},
      'IM未初始化',
      false,
    ],
    ['a group without id', () => client(), { conversationID: 'GROUP', kind: 'group' }, '群ID缺失', true],
    ['a one-to-one chat without peer', () => client(), { conversationID: 'C2C' }, '用户ID缺失', true],
    ['an SDK without text messages', () => client(fakeTim({ createTextMessage: undefined })), {}, '当前IM SDK不支持发送文本消息', true],
    ['a creation that yields nothing', () => client(fakeTim({ createTextMessage: () => null })), {}, '发送消息失败：createTextMessage 返回空实例', true],
    [
      'a reply with status FAILED',
      () => client(fakeTim({ sendMessage: async (m) => ({ code: 0, data: { message: { ...m, status: 'FAILED' } } }) })),
      {},
      '发送消息失败：消息发送失败',
      true,
    ],
    [
      'a reply that cannot be read',
      () => client(fakeTim({ sendMessage: async () => ({ code: 0, data: { message: {} } }) })),
      {},
      '消息发送成功但解析失败',
      true,
    ],
    [
      'a sender the service muted',
      () => client(fakeTim({ sendMessage: async () => Promise.reject(sdkError(20012)) })),
      {},
      '发送失败：你已被禁言，暂不可发言',
      true,
    ],
    [
      'a member refused by the service',
      () => client(fakeTim({ sendMessage: async () => Promise.reject(sdkError(10007)) })),
      {},
      '你没有执行该操作的权限',
      true,
    ],
    [
      'an unknown code with an English text',
      () => client(fakeTim({ sendMessage: async () => Promise.reject({ code: 99999, message: 'Internal error' }) })),
      {},
      '发送消息失败，请稍后重试（99999）',
      true,
    ],
  ]
  it.each(cases)('%s', async (_, make, extra, message, loads) => {
    const { im, loadSdk } = make()
    await expect(im.sendTextMessage(textRequest(extra))).rejects.toThrow(message)
    expect(loadSdk.mock.calls.length > 0).toBe(loads)
  })

  it('shows the message once as unsent before a send that then fails', async () => {
    const { im } = client(fakeTim({ sendMessage: async (m) => ({ code: 0, status: 'FAILED', data: { message: m } }) }))
    const shown = []
    await expect(im.sendTextMessage(textRequest({ onCreated: (record) => shown.push(record) }))).rejects.toThrow('发送消息失败：消息发送失败')
    expect(shown.map((record) => [record.status, record.text, record.conversationID])).toEqual([['unSend', 'hi', 'C2Cbob']])
  })

  it('answers the sent record, with read receipts only for true and cloud data only when not blank', async () => {
    const { im, tim } = client()
    const record = await im.sendTextMessage(textRequest({ text: ' a\r\nb ', needReadReceipt: 'yes', cloudCustomData: '  ' }))
    expect(record).toMatchObject({ messageID: expect.any(String), text: 'a\nb', status: 'success', isSelf: true })
    await im.sendTextMessage(textRequest({ userID: 'carol', needReadReceipt: true, cloudCustomData: '{"k":1}' }))
    expect(tim.created.map(([, options]) => options)).toEqual([
      { to: 'bob', conversationType: 'C2C', payload: { text: 'a\nb' }, needReadReceipt: false },
      { to: 'carol', conversationType: 'C2C', payload: { text: 'hi' }, needReadReceipt: true, cloudCustomData: '{"k":1}' },
    ])
  })

  it('mentions only in groups: everyone as the SDK id, names trimmed and once', async () => {
    const { im, tim } = client()
    await im.sendTextMessage({ conversationID: 'groupG1', kind: 'group', text: 'all', atUserList: [], atAll: true })
    await im.sendTextMessage({ conversationID: 'GROUPG1', kind: 'group', text: 'you', atUserList: [' bob ', 'bob', '', 'carol'] })
    await im.sendTextMessage({ conversationID: 'C2Cbob', kind: 'c2c', text: 'dm', atUserList: ['bob'], atAll: true })
    expect(tim.created.map(([name, options]) => [name, options.to, options.payload])).toEqual([
      ['createTextAtMessage', 'G1', { text: 'all', atUserList: ['@ALL'] }],
      ['createTextAtMessage', 'G1', { text: 'you', atUserList: ['bob', 'carol'] }],
      ['createTextMessage', 'bob', { text: 'dm' }],
    ])
  })
})

describe('sending each kind', () => {
  const file = () => new File(['x'], 'a.bin', { type: 'application/octet-stream' })
  const kinds = [
    // [operation, valid request fields, missing-input fields and text, creation, prefix, parse text, capability]
    [
      'sendImageMessage',
      { asset: { file: file(), localImageUrl: 'blob:img', imageWidth: 4, imageHeight: 3 } },
      null,
      'createImageMessage',
      '发送图片失败',
      '图片发送成功但解析失败',
      '当前IM SDK不支持发送图片消息',
    ],
    [
      'sendVideoMessage',
      { asset: { file: file(), durationSeconds: 3, localVideoUrl: 'blob:v' } },
      [{ asset: { file: 'x' } }, '视频文件缺失'],
      'createVideoMessage',
      '发送视频失败',
      '视频发送成功但解析失败',
      '当前IM SDK不支持发送视频消息',
    ],
    [
      'sendAudioMessage',
      { asset: { file: file(), sdkPayloadFile: file() } },
      [{ asset: {} }, '语音文件缺失'],
      'createAudioMessage',
      '发送语音失败',
      '语音发送成功但解析失败',
      '当前IM SDK不支持发送语音消息',
    ],
    [
      'sendFileMessage',
      { asset: { file: file() } },
      [{ asset: {} }, '文件缺失'],
      'createFileMessage',
      '发送文件失败',
      '文件发送成功但解析失败',
      '当前IM SDK不支持发送文件消息',
    ],
    [
      'sendStickerMessage',
      { payload: { source: 'default', assetId: '001' } },
      [{ payload: { source: ' ' } }, '表情消息内容不能为空'],
      'createCustomMessage',
      '发送表情失败',
      '表情发送成功但解析失败',
      '当前IM SDK不支持发送表情消息',
    ],
    [
      'sendUserCardMessage',
      { payload: { userId: 'u1', nickname: 'Nick' } },
      null,
      'createCustomMessage',
      '发送名片失败',
      '名片发送成功但解析失败',
      '当前IM SDK不支持发送名片消息',
    ],
    [
      'sendMiniProgramMessage',
      { payload: { title: 'Shop', url: 'https://mini.example/' } },
      null,
      'createCustomMessage',
      '发送小程序失败',
      '小程序发送成功但解析失败',
      '当前IM SDK不支持发送小程序消息',
    ],
    [
      'sendGiftMessage',
      { customElemData: '{"type":"ZQ_GIFT"}' },
      [{ customElemData: ' ' }, '礼物消息内容不能为空'],
      'createCustomMessage',
      '发送礼物失败',
      '礼物发送成功但解析失败',
      '当前IM SDK不支持发送礼物消息',
    ],
  ]

  it.each(kinds)(
    '%s: its missing input, capability, empty creation, failed send and parse texts',
    async (operation, valid, missing, creation, prefix, parsed, capability) => {
      const base = { conversationID: 'C2Cbob', kind: 'c2c', ...valid }
      if (missing) await expect(client().im[operation]({ ...base, ...missing[0] })).rejects.toThrow(missing[1])
      await expect(client(fakeTim({ [creation]: undefined })).im[operation](base)).rejects.toThrow(capability)
      await expect(client(fakeTim({ [creation]: () => null })).im[operation](base)).rejects.toThrow(`${prefix}：${creation} 返回空实例`)
      const failing = fakeTim({ sendMessage: async () => ({ code: 0, data: { message: { status: 'error' } } }) })
      await expect(client(failing).im[operation](base)).rejects.toThrow(`${prefix}：消息发送失败`)
      await expect(client(fakeTim({ sendMessage: async () => ({ code: 0, data: { message: {} } }) })).im[operation](base)).rejects.toThrow(parsed)
      const { im, tim } = client()
      expect(await im[operation](base)).toMatchObject({ conversationID: 'C2Cbob', status: 'success' })
      expect(tim.created.map(([name]) => name)).toEqual([creation])
    },
  )

  it('builds each custom payload, without extension or cloud data for gifts', async () => {
    const { im, tim } = client()
    const target = { conversationID: 'C2Cbob', cloudCustomData: '{"c":1}' }
    await im.sendStickerMessage({ ...target, payload: { source: 'store', packId: '7', assetId: '12' } })
    await im.sendMiniProgramMessage({ ...target, payload: { title: 'Shop', url: 'https://mini.example/' } })
    await im.sendGiftMessage({ ...target, customElemData: 'GIFT', summary: '' })
    await im.sendGiftMessage({ ...target, customElemData: 'GIFT', summary: '[礼物] 花' })
    const options = tim.created.map(([, o]) => o)
    expect(options.map((o) => [o.payload.description, o.payload.extension, o.cloudCustomData])).toEqual([
      ['[表情]', 'zq_sticker', '{"c":1}'],
      ['[小程序] Shop', 'zq_mini_program', '{"c":1}'],
      ['[礼物]', undefined, undefined],
      ['[礼物] 花', undefined, undefined],
    ])
    expect(options[2].payload.data).toBe('GIFT')
  })

  it('shows media at once with the local preview, and takes the audio payload file', async () => {
    const { im, tim } = client()
    const shown = []
    const record = await im.sendImageMessage({
      conversationID: 'GROUPg',
      kind: 'group',
      asset: { file: file(), localImageUrl: 'blob:img', imageWidth: 40, imageHeight: 30 },
      onCreated: (r) => shown.push(r),
    })
    expect(shown.map((r) => [r.status, r.imageUrl, r.imageWidth])).toEqual([['unSend', 'blob:img', 40]])
    expect([record.imageUrl, record.status]).toEqual(['blob:img', 'success'])
    expect(tim.created[0][1]).toMatchObject({ to: 'g', conversationType: 'GROUP', payload: { file: expect.any(File) }, onProgress: expect.any(Function) })
    const payloadFile = file()
    await im.sendAudioMessage({ conversationID: 'C2Cbob', asset: { file: file(), sdkPayloadFile: payloadFile, durationSeconds: 2, localUrl: 'blob:a' } })
    expect(tim.created[1][1].payload.file).toBe(payloadFile)
    const video = await im.sendVideoMessage({
      conversationID: 'C2Cbob',
      asset: { file: file(), fileName: 'trip.mp4', durationSeconds: 5, localVideoUrl: 'blob:v', videoWidth: 640, videoHeight: 360, snapshotUrl: '' },
    })
    expect([video.videoUrl, video.videoSecond, video.fileName]).toEqual(['blob:v', 5, 'trip.mp4'])
  })

  it('sends typing state to one-to-one peers online only, and never fails', async () => {
    const { im, tim } = client()
    await im.sendTypingStatusMessage({ conversationID: 'C2Cbob', isTyping: true })
    await im.sendTypingStatusMessage({ conversationID: 'GROUPg', isTyping: true })
    await im.sendTypingStatusMessage({ conversationID: '', userID: '' })
    expect(tim.created.map(([, o]) => [o.to, JSON.parse(o.payload.data).typingStatus, o.payload.description])).toEqual([['bob', 1, '']])
    expect(tim.sendMessage.mock.calls[0][1]).toEqual({ onlineUserOnly: true })
    tim.sendMessage.mockRejectedValueOnce(sdkError(20003))
    await expect(im.sendTypingStatusMessage({ conversationID: 'C2Cx', isTyping: false })).resolves.toBeUndefined()
  })
})

// A record as the lists hold it: its SDK instance kept beside.
const recordOf = (message, extra = {}) => ({
  messageID: message.ID,
  conversationID: message.conversationID,
  status: 'success',
  type: message.type,
  sdkMessage: message,
  rawMessage: message,
  ...extra,
})
const sentMessage = (extra = {}) => ({
  ID: 'M1',
  conversationID: 'GROUPg',
  conversationType: 'GROUP',
  to: 'g',
  from: 'bob',
  type: TYPES.MSG_TEXT,
  payload: { text: 'old' },
  cloudCustomData: '{"keep":1}',
  time: 1_700_000_000,
  ...extra,
})

describe('changing sent messages', () => {
  it('edits: the new text and the edit marker over the other cloud keys; a refusal leaves the message as it was', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_123_000)
    const modifyMessage = vi.fn(async (m) => ({ code: 0, data: { message: { ...m } } }))
    const { im } = client(fakeTim({ modifyMessage }))
    const message = sentMessage()
    await expect(im.modifyTextMessage(recordOf(message), ' \r\n ')).rejects.toThrow('消息内容不能为空')
    const edited = await im.modifyTextMessage(recordOf(message), ' new\r\ntext ')
    expect(JSON.parse(message.cloudCustomData)).toEqual({ keep: 1, messageEdited: { edited: true, editTime: 1_700_000_123 } })
    expect([edited.text, edited.isEdited]).toEqual(['new\ntext', true])
    modifyMessage.mockRejectedValueOnce(sdkError(10007))
    const before = { payload: message.payload, cloud: message.cloudCustomData }
    await expect(im.modifyTextMessage(recordOf(message), 'forged')).rejects.toThrow('你没有执行该操作的权限')
    expect({ payload: message.payload, cloud: message.cloudCustomData }).toEqual(before)
    await expect(im.modifyTextMessage({ messageID: 'x' }, 'a')).rejects.toThrow('当前消息缺少原始实例，暂时无法编辑')
    await expect(client(fakeTim()).im.modifyTextMessage(recordOf(sentMessage()), 'a')).rejects.toThrow('当前IM SDK不支持编辑消息')
  })

  it('revokes: ordinary answers null, an administrator marks the message; refusals keep it and say why', async () => {
    const revokeMessage = vi.fn(async () => ({ code: 0, data: {} }))
    const modifyMessage = vi.fn(async (m) => ({ code: 0, data: { message: { ...m, modifierRole: 'Owner' } } }))
    const { im } = client(fakeTim({ revokeMessage, modifyMessage }))
    expect(await im.revokeChatMessage(recordOf(sentMessage()))).toBeNull()
    revokeMessage.mockRejectedValueOnce(sdkError(20016))
    await expect(im.revokeChatMessage(recordOf(sentMessage()))).rejects.toThrow('操作失败：已超过撤回时间限制')
    const message = sentMessage()
    const marked = await im.revokeChatMessage(recordOf(message), { adminRevoked: true })
    expect(JSON.parse(modifyMessage.mock.calls[0][0].cloudCustomData)).toEqual({ isRevoke: true, revokeByAdmin: true })
    expect([marked.isRevoked, marked.text]).toEqual([true, expect.stringContaining('管理员撤回')])
    const other = sentMessage()
    modifyMessage.mockRejectedValueOnce(sdkError(10007))
    await expect(im.revokeChatMessage(recordOf(other), { adminRevoked: true })).rejects.toThrow('你没有执行该操作的权限')
    expect(other.cloudCustomData).toBe('{"keep":1}')
    await expect(im.revokeChatMessage({ messageID: 'x' })).rejects.toThrow('当前消息缺少原始实例，暂时无法撤回')
    await expect(client(fakeTim()).im.revokeChatMessage(recordOf(sentMessage()), { adminRevoked: true })).rejects.toThrow('当前IM SDK不支持管理员撤回')
  })

  it('resends the instance, and deletes only messages that have one', async () => {
    const resendMessage = vi.fn(async (m) => ({ code: 0, data: { message: { ...m, status: 'success' } } }))
    const deleteMessage = vi.fn(async () => ({ code: 0 }))
    const { im } = client(fakeTim({ resendMessage, deleteMessage }))
    const failed = sentMessage({ status: 'fail' })
    expect((await im.resendMessage(recordOf(failed, { status: 'fail' }))).status).toBe('success')
    resendMessage.mockResolvedValueOnce({ code: 0, data: { message: { ...failed, status: 'fail' } } })
    await expect(im.resendMessage(recordOf(failed))).rejects.toThrow('发送失败')
    await expect(im.resendMessage({})).rejects.toThrow('当前消息缺少原始实例，暂时无法重发')
    await im.deleteChatMessages([recordOf(failed), { messageID: 'no-instance' }])
    expect(deleteMessage).toHaveBeenCalledWith([failed])
    await expect(im.deleteChatMessages([{ messageID: 'no-instance' }])).rejects.toThrow('当前消息缺少原始实例，暂时无法删除')
    deleteMessage.mockRejectedValueOnce(sdkError(20022))
    await expect(im.deleteChatMessages([recordOf(failed)])).rejects.toThrow('操作失败：消息不存在')
  })

  it('forwards only sent, ordinary messages, shown at once in the target', async () => {
    const { im, tim } = client()
    const failedOnes = [
      [{}, { conversationID: '' }, '目标会话缺失'],
      [{ messageID: '' }, {}, '转发失败：原消息缺少 messageID'],
      [{ status: 'fail' }, {}, '转发失败：发送失败消息不支持转发'],
      [{ type: TYPES.MSG_GRP_TIP }, {}, '转发失败：系统提示消息不支持转发'],
      [{ sdkMessage: null, rawMessage: null }, {}, '当前消息缺少原始实例，暂时无法转发'],
      [{}, { conversationID: 'GROUP', kind: 'group' }, '目标群ID缺失'],
    ]
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    for (const [recordExtra, target, message] of failedOnes) {
      await expect(im.forwardChatMessage(recordOf(sentMessage(), recordExtra), { conversationID: 'C2Ccarol', kind: 'c2c', ...target })).rejects.toThrow(message)
    }
    expect(tim.createForwardMessage).not.toHaveBeenCalled()
    const shown = []
    const source = sentMessage()
    const forwarded = await im.forwardChatMessage(
      recordOf(source, { status: 'SUCC' }),
      { conversationID: 'C2Ccarol', kind: 'c2c' },
      { onCreated: (r) => shown.push(r) },
    )
    expect(tim.createForwardMessage).toHaveBeenCalledWith({ to: 'carol', conversationType: 'C2C', payload: source, needReadReceipt: false })
    expect([shown.map((r) => r.status), forwarded.conversationID, forwarded.text]).toEqual([['unSend'], 'C2Ccarol', 'old'])
    await im.forwardChatMessage(recordOf(source, { status: 'SUCC' }), { conversationID: 'C2Ccarol', kind: 'c2c' }, { needReadReceipt: true })
    expect(tim.createForwardMessage).toHaveBeenLastCalledWith(expect.objectContaining({ needReadReceipt: true }))
  })
})

describe('merged records', () => {
  const relay = (payload) => ({ ID: 'R1', conversationID: 'C2Cbob', conversationType: 'C2C', type: TYPES.MSG_MERGER, from: 'bob', payload, time: 1 })
  const inner = [{ ID: 'i1', from: 'amy', type: TYPES.MSG_TEXT, payload: { text: 'one' }, time: 1 }]

  it('opens an embedded list, else downloads by key, else says the record is incomplete', async () => {
    const downloadMergerMessage = vi.fn(async () => ({ code: 0, data: { messageList: inner } }))
    const { im } = client(fakeTim({ downloadMergerMessage, findMessage: () => null }))
    expect((await im.downloadMergedChatMessages(recordOf(relay({ title: 't', messageList: inner })))).map((r) => [r.text, r.conversationID])).toEqual([
      ['one', 'C2Cbob'],
    ])
    expect(downloadMergerMessage).not.toHaveBeenCalled()
    expect((await im.downloadMergedChatMessages(recordOf(relay({ downloadKey: 'K' })))).map((r) => r.text)).toEqual(['one'])
    await expect(im.downloadMergedChatMessages(recordOf(relay({ title: 't' })))).rejects.toThrow('当前聊天记录未包含完整内容，请刷新会话后重试')
    downloadMergerMessage.mockRejectedValueOnce(sdkError(6014))
    await expect(im.downloadMergedChatMessages(recordOf(relay({ downloadKey: 'K' })))).rejects.toThrow('登录状态已失效，请重新登录')
    await expect(im.downloadMergedChatMessages({})).rejects.toThrow('当前聊天记录缺少原始实例')
  })
})

describe('favourites and downloads', () => {
  // Without a type the body is a bare blob, so no content type is made up for it.
  const answer =
    (body, type, status = 200) =>
    async () =>
      new Response(type ? body : new Blob([body]), { status, headers: type ? { 'content-type': type } : {} })

  it.each([
    ['https://cdn.example/a/b%20c?sig=1', {}, 'image/png', 'b c.png', 'image/png'],
    ['https://cdn.example/a/b%20c', { fileName: 'given' }, 'video/mp4', 'given.mp4', 'video/mp4'],
    ['https://cdn.example/', { fallbackBaseName: 'favorite-image', fallbackExtension: 'jpg' }, '', 'favorite-image.jpg', 'image/jpeg'],
    ['https://cdn.example/x/a:b.PDF', {}, 'application/octet-stream', 'a_b.PDF', 'application/octet-stream'],
    ['https://cdn.example/x/voice', { fallbackExtension: 'm4a' }, 'audio/x-m4a', 'voice.m4a', 'audio/x-m4a'],
  ])('names the download of %s', async (url, options, contentType, name, type) => {
    const { im } = client(fakeTim(), { fetch: answer('data', contentType) })
    const file = await im.downloadUrlAsFile(url, options)
    expect([file.name, file.type]).toEqual([name, type])
  })

  it('refuses a blank address and an answer that is not OK', async () => {
    const { im } = client(fakeTim(), { fetch: answer('gone', 'text/plain', 404) })
    await expect(im.downloadUrlAsFile('  ')).rejects.toThrow('下载资源失败：地址缺失')
    await expect(im.downloadUrlAsFile('https://cdn.example/f')).rejects.toThrow('下载资源失败：404')
  })

  it('re-sends each favourite type as its message kind, and refuses what it cannot', async () => {
    const { im, tim } = client(fakeTim(), { fetch: answer('abc', 'audio/mp4') })
    const target = { conversationID: 'C2Cbob', kind: 'c2c' }
    await im.sendFavoriteMessage({ elemType: 1, textContent: '', summary: 'sum' }, target)
    await im.sendFavoriteMessage({ elemType: 7, locationDesc: '西湖' }, target)
    await im.sendFavoriteMessage({ elemType: 4, mediaUrl: 'https://cdn.example/v', duration: 2.6 }, target)
    await im.sendFavoriteMessage({ elemType: 6, originMediaUrl: 'https://cdn.example/f', fileName: 'report.pdf' }, target)
    const [, , audio, file] = tim.created.map(([, o]) => o.payload)
    expect(tim.created.slice(0, 2).map(([, o]) => o.payload.text)).toEqual(['sum', '[位置] 西湖'])
    expect([audio.file.duration, audio.file.fileSize, audio.file.uri.startsWith('blob:'), audio.file.name]).toEqual([3000, 3, true, 'v.mp4'])
    expect([file.file.name, file.file.type]).toEqual(['report.pdf', 'audio/mp4'])
    for (const [favorite, message] of [
      [{ elemType: 2 }, '暂不支持转发该收藏类型'],
      [{ elemType: 1 }, '当前收藏暂无可转发文本'],
      [{ elemType: 7 }, '当前收藏缺少位置描述'],
      [{ elemType: 3 }, '当前收藏图片不可转发'],
      [{ elemType: 5 }, '当前收藏视频不可转发'],
      [{ elemType: 4 }, '当前收藏语音不可转发'],
      [{ elemType: 6 }, '当前收藏文件不可转发'],
    ]) {
      await expect(im.sendFavoriteMessage(favorite, target)).rejects.toThrow(message)
    }
  })

  it('saves a file message where the user chooses, under its own name', async () => {
    vi.spyOn(console, 'groupCollapsed').mockImplementation(() => {})
    vi.spyOn(console, 'log').mockImplementation(() => {})
    vi.spyOn(console, 'groupEnd').mockImplementation(() => {})
    const fetch = vi.fn(async () => new Response(new Blob([new Uint8Array([1, 2])]), { headers: { 'content-type': 'application/octet-stream' } }))
    const { im } = client(fakeTim(), { fetch })
    save.mockResolvedValueOnce('C:\\Downloads\\q3.xlsx')
    expect(await im.saveFileMessage({ fileUrl: 'https://files/7/blob', fileName: 'q3.xlsx', fileSize: 2 })).toBe('C:\\Downloads\\q3.xlsx')
    expect(fetch).toHaveBeenCalledWith('https://files/7/blob')
    expect(save).toHaveBeenCalledWith({ defaultPath: 'q3.xlsx' })
    expect(writeFile).toHaveBeenCalledWith('C:\\Downloads\\q3.xlsx', new Uint8Array([1, 2]))
    await expect(im.saveFileMessage({ messageID: 'none' })).rejects.toThrow('下载资源失败：地址缺失')
  })

  it('finds where a file message downloads from, stage by stage, without printing address queries', async () => {
    const group = vi.spyOn(console, 'groupCollapsed').mockImplementation(() => {})
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    vi.spyOn(console, 'groupEnd').mockImplementation(() => {})
    const stored = {
      ID: 'F1',
      conversationID: 'C2Cbob',
      type: TYPES.MSG_FILE,
      payload: { fileUrl: 'https://files/x?token=secret', fileName: 'x.zip', fileSize: 9 },
    }
    const { im } = client(fakeTim({ findMessage: (id) => (id === 'F1' ? stored : null) }))
    expect(await im.resolveFileDownloadSource({ fileUrl: 'https://d/1', fileName: '' })).toEqual({ url: 'https://d/1', fileName: '文件', fileSize: 0 })
    const raw = { ID: 'F2', payload: { file: { url: 'https://r/2', name: 'r.txt', size: '5' } } }
    expect(await im.resolveFileDownloadSource({ messageID: 'F2', rawMessage: raw })).toEqual({ url: 'https://r/2', fileName: 'r.txt', fileSize: 5 })
    expect(await im.resolveFileDownloadSource({ messageID: 'F1', fileName: 'mine.zip' })).toEqual({
      url: 'https://files/x?token=secret',
      fileName: 'x.zip',
      fileSize: 9,
    })
    expect(await im.resolveFileDownloadSource({ messageID: 'F9', fileName: 'lost.txt', fileSize: 3 })).toEqual({ url: '', fileName: 'lost.txt', fileSize: 3 })
    expect(group.mock.calls.map(([label]) => label.split(':')[1])).toEqual([
      'start',
      'resolved-from-direct',
      'start',
      'resolved-from-raw',
      'start',
      'resolved-from-findMessage',
      'start',
      'unresolved',
    ])
    expect(JSON.stringify(log.mock.calls)).not.toContain('secret')
  })
})

describe('translation and voice to text', () => {
  it.each([
    [{ hello: '你好' }, '你好'],
    [{ translatedTextList: ['你好'] }, '你好'],
    [{ resultList: [{ targetText: '你好' }] }, '你好'],
    [{ translation: '你好' }, '你好'],
    ['你好', '你好'],
  ])('reads the translation out of %o', async (reply, translated) => {
    const translateText = vi.fn(async () => ({ code: 0, data: reply }))
    const { im } = client(fakeTim({ translateText }))
    expect(await im.translateText('hello', 'zh')).toBe(translated)
    expect(translateText).toHaveBeenCalledWith({ sourceTextList: ['hello'], sourceLanguage: 'auto', targetLanguage: 'zh' })
  })

  it('says what stops a translation', async () => {
    const translateText = vi.fn()
    const { im } = client(fakeTim({ translateText }))
    await expect(im.translateText('  ')).rejects.toThrow('该消息内容不支持翻译')
    translateText.mockResolvedValueOnce({ code: 0, data: {} })
    await expect(im.translateText('x')).rejects.toThrow('该消息内容不支持翻译')
    translateText.mockRejectedValueOnce(sdkError(140106))
    await expect(im.translateText('x')).rejects.toThrow('消息翻译服务暂未开通')
    translateText.mockRejectedValueOnce(sdkError(1))
    await expect(im.translateText('x')).rejects.toThrow('文本翻译为腾讯云增值服务，请确认已在控制台开通后再使用')
    await expect(client(fakeTim()).im.translateText('x')).rejects.toThrow('文本翻译为腾讯云增值服务')
  })

  it('tries each message instance for speech, stopping at an empty answer', async () => {
    const voice = { ID: 'V1', conversationID: 'C2Cbob', type: TYPES.MSG_AUDIO, payload: { url: 'u', second: 2 } }
    const convertVoiceToText = vi
      .fn()
      .mockRejectedValueOnce(sdkError(2))
      .mockResolvedValueOnce({ code: 0, data: { result: '你好' } })
    const { im } = client(fakeTim({ convertVoiceToText, findMessage: () => ({ ...voice }) }))
    expect(await im.convertVoiceToText(recordOf(voice))).toBe('你好')
    expect(convertVoiceToText.mock.calls.map(([p]) => p.language)).toEqual(['zh', 'zh'])
    convertVoiceToText.mockResolvedValueOnce({ code: 0, data: { result: '' } })
    await expect(im.convertVoiceToText(recordOf(voice))).rejects.toThrow('该消息不支持语音转文字')
    convertVoiceToText.mockRejectedValue(sdkError(140008))
    await expect(im.convertVoiceToText(recordOf(voice))).rejects.toThrow('语音转文字服务暂未开通')
    await expect(im.convertVoiceToText({})).rejects.toThrow('语音转文字为腾讯云增值服务')
  })
})

describe('conversation settings', () => {
  it('mutes groups and peers by remind type; a group without id and refusals say the failure', async () => {
    const setMessageRemindType = vi.fn(async () => ({ code: 0 }))
    const { im } = client(fakeTim({ setMessageRemindType }))
    await im.setConversationMuted({ conversationId: 'GROUPg1', kind: 'group' }, true)
    await im.setConversationMuted({ conversationId: 'C2Cbob', kind: 'c2c' }, false)
    await im.setConversationMuted({ conversationId: 'C2Cbob', userId: 'robert' }, true)
    await im.setConversationMuted({ conversationId: ' ' }, true)
    expect(setMessageRemindType.mock.calls.map(([p]) => p)).toEqual([
      { groupID: 'g1', messageRemindType: 'AcceptNotNotify' },
      { userIDList: ['bob'], messageRemindType: 'AcceptAndNotify' },
      { userIDList: ['robert'], messageRemindType: 'AcceptNotNotify' },
    ])
    await expect(im.setConversationMuted({ conversationId: 'GROUP', kind: 'group' }, true)).rejects.toThrow('设置免打扰失败')
    setMessageRemindType.mockRejectedValueOnce(sdkError(10007))
    await expect(im.setConversationMuted({ conversationId: 'GROUPg1', kind: 'group' }, false)).rejects.toThrow('取消免打扰失败')
    await expect(client(fakeTim()).im.setConversationMuted({ conversationId: 'C2Cbob' }, true)).rejects.toThrow('当前IM SDK不支持设置会话免打扰')
    await expect(client(fakeTim(), { appId: 0 }).im.setConversationMuted({ conversationId: 'C2Cbob' }, true)).rejects.toThrow('IM初始化失败')
  })

  it('pins, keeps drafts only on a started client, deletes without clearing (a failed delete fails), and clears with its own text', async () => {
    const tim = fakeTim({
      pinConversation: vi.fn().mockResolvedValueOnce({ code: 0 }).mockRejectedValueOnce(sdkError(6014)),
      setConversationDraft: vi.fn(async () => ({ code: 0 })),
      getConversationProfile: vi
        .fn()
        .mockResolvedValueOnce({ code: 0, data: { conversation: { draftText: 'draft' } } })
        .mockRejectedValueOnce(sdkError(1)),
      deleteConversation: vi.fn().mockRejectedValueOnce(sdkError(1)).mockResolvedValueOnce({ code: 0 }),
      clearHistoryMessage: vi.fn().mockRejectedValueOnce({ code: 99999, message: 'Internal error' }),
    })
    const { im } = client(tim)
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    await im.setConversationDraft('C2Cbob', 'early')
    expect(tim.setConversationDraft).not.toHaveBeenCalled()
    await im.pinConversation('C2Cbob', true)
    await expect(im.pinConversation('C2Cbob', false)).rejects.toThrow('登录状态已失效，请重新登录')
    expect(tim.pinConversation.mock.calls[0][0]).toEqual({ conversationID: 'C2Cbob', isPinned: true })
    await im.setConversationDraft('C2Cbob', 'later')
    expect(tim.setConversationDraft).toHaveBeenCalledWith({ conversationID: 'C2Cbob', draftText: 'later' })
    expect([await im.getConversationDraft('C2Cbob'), await im.getConversationDraft('C2Cbob')]).toEqual(['draft', ''])
    await expect(im.deleteConversation('C2Cbob')).rejects.toThrow('refused')
    await expect(im.deleteConversation('C2Cbob')).resolves.toBeUndefined()
    expect(tim.deleteConversation).toHaveBeenCalledWith({ conversationIDList: ['C2Cbob'], clearHistoryMessage: false })
    await expect(im.deleteConversation(' ')).rejects.toThrow('删除会话失败')
    expect(tim.deleteConversation).toHaveBeenCalledTimes(2)
    await expect(client(fakeTim()).im.deleteConversation('C2Cbob')).rejects.toThrow('删除会话失败')
    await expect(client(fakeTim(), { appId: 0 }).im.deleteConversation('C2Cbob')).rejects.toThrow('IM初始化失败')
    await expect(im.clearHistoryMessage('C2Cbob')).rejects.toThrow('清空聊天记录失败，请稍后重试（99999）')
    await expect(im.clearHistoryMessage('')).resolves.toBeUndefined()
  })
})
