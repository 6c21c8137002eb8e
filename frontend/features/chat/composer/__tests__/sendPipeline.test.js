// @vitest-environment node
// Sending with local echo: the message shows at once, the answer replaces it, a failure
// marks it "fail" with the text shown and it can be sent again; placeholders of files,
// videos and voice; batches that go on past a failure; a failed gift card.
import { describe, expect, it, vi } from 'vitest'
import { createSendPipeline, localMessageId } from '../sendPipeline.js'

const c2c = { id: 'C2Cpeer', kind: 'c2c', userId: 'peer', title: '小红' }

// A cache that records what happened to each local message.
function fakeCache() {
  const messages = new Map()
  const log = []
  return {
    messages,
    log,
    insertLocal: (conversationId, message) => {
      log.push(['insert', message.messageID, message.status])
      messages.set(message.messageID, { ...message })
    },
    replaceLocal: (conversationId, localId, message) => {
      log.push(['replace', localId, message.messageID])
      messages.delete(localId)
      messages.set(message.messageID, message)
    },
    updateLocal: (conversationId, localId, patch) => {
      log.push(['update', localId, patch.status])
      messages.set(localId, { ...messages.get(localId), ...patch })
    },
    removeLocal: (conversationId, localId) => {
      log.push(['remove', localId])
      messages.delete(localId)
    },
  }
}

// A chat client whose sends create a local record, then answer or fail as told.
function fakeChat({ fail = new Set(), failBeforeCreate = new Set() } = {}) {
  let n = 0
  const calls = []
  const send = (kind) =>
    vi.fn(async (request) => {
      calls.push([kind, request])
      if (failBeforeCreate.has(kind)) throw new Error('会话ID缺失')
      n += 1
      const local = { messageID: `tmp-${n}`, status: 'unSend', previewText: '发送中… x', sdkMessage: { ID: `tmp-${n}` } }
      request.onCreated?.(local)
      await Promise.resolve()
      if (fail.has(kind)) throw new Error(kind === 'text' ? '' : `${kind} 被拒绝`)
      return { messageID: `sent-${n}`, status: 'success' }
    })
  return {
    calls,
    getLoginUserId: () => 'me',
    sendTextMessage: send('text'),
    sendImageMessage: send('image'),
    sendVideoMessage: send('video'),
    sendFileMessage: send('file'),
    sendAudioMessage: send('audio'),
    sendStickerMessage: send('sticker'),
    sendGiftMessage: send('gift'),
    modifyTextMessage: vi.fn(async (message, text) => ({ ...message, text, isEdited: true })),
    resendMessage: vi.fn(async () => ({ messageID: 'resent', status: 'success' })),
  }
}

function setup(options = {}) {
  const cache = fakeCache()
  const chat = fakeChat(options)
  const notify = { error: vi.fn(), info: vi.fn(), warning: vi.fn() }
  const sent = []
  const syncs = []
  const pipeline = createSendPipeline({
    chat,
    cache,
    notify,
    onSent: (payload) => sent.push(payload),
    requestSync: (ms) => syncs.push(ms),
    now: () => 1_700_000_000_000,
    random: () => 0.5,
    prepare: {
      image: async (source) => ({ file: source.file, localImageUrl: 'blob:img' }),
      imageSource: (file) => ({ file }),
      file: async ({ file }) => ({ file, fileName: file.name }),
      video: async ({ file }) => ({ file, fileName: file.name, fileSize: file.size, durationSeconds: 3 }),
      videoUrl: () => 'blob:video',
    },
  })
  return { cache, chat, notify, sent, syncs, pipeline }
}

const file = (name, type = '') => new File(['xx'], name, { type })

describe('text', () => {
  it('shows the local message at once, then replaces it with the answer', async () => {
    const { cache, chat, sent, syncs, pipeline } = setup()
    const shown = vi.fn()
    const result = await pipeline.sendText(c2c, { text: '  hi\r\nthere  ', atUserList: [], onLocal: shown })
    expect(chat.calls[0][1]).toMatchObject({ conversationID: 'C2Cpeer', kind: 'c2c', userID: 'peer', text: 'hi\nthere', needReadReceipt: false })
    expect(cache.log).toEqual([
      ['insert', 'tmp-1', 'unSend'],
      ['replace', 'tmp-1', 'sent-1'],
    ])
    expect(shown).toHaveBeenCalledTimes(1)
    expect(syncs).toEqual([80])
    expect(result).toMatchObject({ ok: true, localId: 'tmp-1' })
    expect(sent).toEqual([{ conversationId: 'C2Cpeer', message: { messageID: 'sent-1', status: 'success' } }])
  })

  it('marks the local message failed with the fallback text, keeps its instance, and sends it again', async () => {
    const { cache, notify, pipeline, chat } = setup({ fail: new Set(['text']) })
    const result = await pipeline.sendText(c2c, { text: 'hi' })
    expect(result.ok).toBe(false)
    expect(cache.messages.get('tmp-1')).toMatchObject({ status: 'fail', previewText: 'x', sdkMessage: { ID: 'tmp-1' } })
    expect(notify.error).toHaveBeenCalledWith('发送消息失败')

    const again = await pipeline.resend('C2Cpeer', cache.messages.get('tmp-1'))
    expect(again.ok).toBe(true)
    expect(chat.resendMessage).toHaveBeenCalledWith(expect.objectContaining({ messageID: 'tmp-1' }))
    expect(cache.log.slice(-2)).toEqual([
      ['update', 'tmp-1', 'unSend'],
      ['replace', 'tmp-1', 'resent'],
    ])
    chat.resendMessage.mockRejectedValueOnce(new Error('网络错误'))
    await pipeline.resend('C2Cpeer', { messageID: 'resent' })
    expect(cache.messages.get('resent').status).toBe('fail')
    expect(notify.error).toHaveBeenLastCalledWith('网络错误')
  })

  it('a send refused before any message was made shows nothing and tells the caller', async () => {
    const { cache, notify, pipeline } = setup({ failBeforeCreate: new Set(['text']) })
    expect(await pipeline.sendText(c2c, { text: 'hi' })).toMatchObject({ ok: false, localId: '' })
    expect(cache.log).toEqual([])
    expect(notify.error).toHaveBeenCalledWith('会话ID缺失')
    expect(await pipeline.sendText(c2c, { text: ' \u200b ' })).toMatchObject({ ok: false })
  })

  it('replaces an edited message and keeps it on failure', async () => {
    const { cache, chat, notify, pipeline } = setup()
    expect((await pipeline.modifyText(c2c, { messageID: 'm1', text: 'old' }, 'new')).ok).toBe(true)
    expect(cache.log).toEqual([['replace', 'm1', 'm1']])
    chat.modifyTextMessage.mockRejectedValueOnce(new Error(''))
    expect((await pipeline.modifyText(c2c, { messageID: 'm1' }, 'again')).ok).toBe(false)
    expect(notify.error).toHaveBeenCalledWith('编辑消息失败')
  })
})

describe('files, videos and voice', () => {
  it('shows a placeholder while a file is prepared, then the answer replaces it', async () => {
    const { cache, pipeline } = setup()
    await pipeline.sendFile(c2c, file('报告.pdf'))
    const id = localMessageId('file', 1_700_000_000_000, () => 0.5)
    expect(id).toMatch(/^local-file-1700000000000-[0-9a-z]{6}$/)
    expect(cache.log).toEqual([
      ['insert', id, 'unSend'],
      ['replace', id, 'sent-1'],
    ])
  })

  it('a placeholder whose send fails stays, failed, with its text', async () => {
    const { cache, notify, pipeline } = setup({ fail: new Set(['audio']) })
    await pipeline.sendAudio(c2c, { localUrl: 'blob:a', durationSeconds: 4, file: file('voice-1.m4a', 'audio/mp4') })
    const [[, id]] = cache.log
    expect(id).toMatch(/^local-audio-/)
    expect(cache.messages.get(id)).toMatchObject({ status: 'fail', previewText: '语音', sdkMessage: { ID: 'tmp-1' } })
    expect(notify.error).toHaveBeenCalledWith('audio 被拒绝')
  })

  it('sends a video phones cannot play as a file, with the notice', async () => {
    const { cache, chat, notify, pipeline } = setup()
    await pipeline.sendVideo(c2c, file('clip.mkv', 'video/x-matroska'))
    expect(notify.info).toHaveBeenCalledWith('该格式手机上无法直接播放，已按文件发送')
    expect(chat.calls.map(([kind]) => kind)).toEqual(['file'])
    expect(cache.log[0][1]).toMatch(/^local-file-/)
  })

  it('shows a video placeholder with its local metadata', async () => {
    const { cache, chat, pipeline } = setup()
    await pipeline.sendVideo(c2c, file('clip.mp4', 'video/mp4'))
    expect(chat.calls.map(([kind]) => kind)).toEqual(['video'])
    const [insert] = cache.log
    expect(insert[1]).toMatch(/^local-video-/)
    expect(cache.log.map(([step]) => step)).toEqual(['insert', 'update', 'replace'])
  })

  it('sends a batch in order, the text first, and goes on past a failure', async () => {
    const { chat, notify, pipeline } = setup({ fail: new Set(['image']) })
    const results = await pipeline.sendAttachments(c2c, {
      text: '看看这些',
      attachments: [
        { kind: 'image', file: file('a.png', 'image/png') },
        { kind: 'file', file: file('b.zip') },
      ],
    })
    expect(chat.calls.map(([kind]) => kind)).toEqual(['text', 'image', 'file'])
    expect(results.map((result) => result.ok)).toEqual([true, false, true])
    expect(notify.error).toHaveBeenCalledTimes(1)
  })
})

describe('stickers and gifts', () => {
  it('refuses a sticker without an asset id or address', async () => {
    const { chat, notify, pipeline } = setup()
    await pipeline.sendSticker(c2c, { source: 'store', assetId: '', url: 'x' })
    expect(chat.calls).toEqual([])
    expect(notify.error).toHaveBeenCalledWith('发送表情失败')
    await pipeline.sendSticker(c2c, { source: 'favorite', assetId: '7', url: 'http://x/7.png', hash: 'h' })
    expect(chat.calls[0][1].payload).toEqual({ source: 'favorite', packId: '', assetId: '7', url: 'http://x/7.png', hash: 'h' })
  })

  it('throws for a failed gift card and removes that card before the retry', async () => {
    const { cache, chat, pipeline } = setup({ fail: new Set(['gift']) })
    await expect(pipeline.sendGift(c2c, { customElemData: '{}', summary: '[礼物] 火箭' })).rejects.toThrow('gift 被拒绝')
    chat.sendGiftMessage.mockImplementationOnce(async () => ({ messageID: 'gift-ok' }))
    await expect(pipeline.sendGift(c2c, { customElemData: '{}', summary: '[礼物] 火箭' })).resolves.toMatchObject({ messageID: 'gift-ok' })
    expect(cache.log).toContainEqual(['remove', 'tmp-1'])
  })
})
