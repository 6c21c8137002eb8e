// The composer's rules without the component: when sending is allowed, what a key does,
// each conversation's draft (also against a late draft answer and while editing), the
// text coming back after a refused send, the "@" list, the voice panel's Space key, and
// the dragged height.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { StorageKeys, storage } from '../../../../app/storage.js'
import { toast } from '../../../../app/ui/toast.js'
import { mediaPermissions } from '../../../media/index.js'
import { runInScope, stopScopes } from '../../../../test/scope.js'
import { MENTION_SEARCH_DELAY_MS } from '../../composer/mentions.js'
import { useChatComposer } from '../useChatComposer.js'
import { NATURAL_HEIGHT, clampHeight } from '../useComposerHeight.js'

// The recorder the voice panel drives: start and stop answer at once; `limit(clip)` is
// the recorder reaching its maximum.
const recorder = vi.hoisted(() => ({ current: null }))
vi.mock('../../composer/voiceRecorder.js', () => ({
  createVoiceRecorder: ({ onLimit }) =>
    (recorder.current = {
      start: vi.fn(async () => {}),
      stop: vi.fn(async () => ({ durationSeconds: 3 })),
      cancel: vi.fn(),
      elapsedMs: () => 0,
      limit: onLimit,
    }),
}))

const c2c = { id: 'C2Cpeer', kind: 'c2c', userId: 'peer', title: '小红' }
const group = { id: 'GROUPg1', kind: 'group', userId: '', title: '车队' }
const member = (userID, nick) => ({ userID, nick, nameCard: '', role: 'Member' })

function fakeChat({ role = 'Member', muteAllMembers = false, send } = {}) {
  return {
    getLoginUserId: () => 'me',
    getGroupProfile: vi.fn(async () => ({ role, muteAllMembers, selfMuteTime: 0 })),
    getGroupMemberList: vi.fn(async () => ({ list: [member('u1', '阿杰'), member('u2', '阿明')] })),
    searchGroupMembers: vi.fn(async (_, query) => ({ list: [member('u3', `${query}本人`)] })),
    sendTypingStatusMessage: vi.fn(),
    sendAudioMessage: vi.fn(async () => ({ messageID: 'a1' })),
    sendTextMessage:
      send ??
      vi.fn(async (request) => {
        request.onCreated({ messageID: 'tmp-1', text: request.text })
        return { messageID: 'sent-1', text: request.text }
      }),
  }
}

function fakeDrafts(drafts = {}) {
  const state = reactive({ drafts: { ...drafts } })
  return { state, setDraft: vi.fn((id, text) => (state.drafts[id] = text)), draftFor: vi.fn(async (id) => state.drafts[id] ?? '') }
}

async function setup({ conversation = c2c, chat = fakeChat(), drafts = fakeDrafts(), ...rest } = {}) {
  const props = reactive({
    conversation,
    messageCache: { insertLocal: vi.fn(), replaceLocal: vi.fn(), updateLocal: vi.fn(), removeLocal: vi.fn() },
    replyTarget: null,
    editTarget: null,
    disabled: false,
    blockFacts: null,
    selfName: '我',
    draftStore: drafts,
    chat,
    ...rest,
  })
  const events = []
  const composer = runInScope(() => useChatComposer(props, (...event) => events.push(event)))
  const root = document.createElement('section')
  const editor = document.createElement('div')
  editor.contentEditable = 'true'
  root.append(editor)
  document.body.append(root)
  composer.root.value = root
  composer.editor.value = editor
  composer.attach()
  await flush()
  // What the user typed: the field's text, then the input event's handler.
  const write = (text) => {
    editor.textContent = text
    composer.syncFromEditor()
  }
  return { props, events, composer, editor, chat, drafts, write }
}

async function flush() {
  for (let i = 0; i < 4; i += 1) {
    await Promise.resolve()
    await nextTick()
  }
}

const key = (name, fields = {}) => new KeyboardEvent('keydown', { key: name, cancelable: true, ...fields })
const image = () => new File([new Uint8Array(8)], 'a.png', { type: 'image/png' })

beforeEach(() => {
  storage.remove(StorageKeys.messageSendShortcut)
  storage.remove(StorageKeys.uiComposerHeightPrefix)
})
afterEach(() => {
  stopScopes()
  document.body.replaceChildren()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('sending allowed', () => {
  it.each([
    ['text in an open conversation', {}, 'hi', true],
    ['a blank field', {}, '  ', false],
    ['no open conversation', { conversation: null }, 'hi', false],
    ['a composer turned off by the view', { disabled: true }, 'hi', false],
    ['a peer who blocked the user', { blockFacts: { peerBlocked: true } }, 'hi', false],
    ['a group muted for members', { conversation: group, chat: fakeChat({ muteAllMembers: true }) }, 'hi', false],
    ['a group muted, for its owner', { conversation: group, chat: fakeChat({ role: 'Owner', muteAllMembers: true }) }, 'hi', true],
  ])('%s', async (_, options, text, allowed) => {
    const { composer, write } = await setup(options)
    write(text)
    expect(composer.canSend.value).toBe(allowed)
    expect(composer.blocked.value).toBe(composer.blockReason.value !== '')
  })

  it('with only an attachment waiting, and not once the voice panel replaces the field', async () => {
    vi.spyOn(mediaPermissions, 'requestMediaPermission').mockResolvedValue({ granted: true })
    const { composer } = await setup()
    composer.onDrop({ preventDefault() {}, dataTransfer: { types: ['Files'], files: [image()] } })
    expect([composer.tray.items.value.length, composer.canSend.value]).toEqual([1, true])
    await composer.toggleVoicePanel()
    expect([composer.mode.value, composer.canSend.value]).toEqual(['voiceIdle', false])
  })
})

describe('keys in the field', () => {
  it.each([
    ['Enter sends', 'Enter', {}, { sent: true, prevented: true }],
    ['Shift+Enter breaks the line', 'Enter', { shiftKey: true }, { sent: false, prevented: true, breaks: 2 }],
    ['Enter while an input method composes does nothing', 'Enter', { isComposing: true }, { sent: false, prevented: false }],
    ['a letter is the field’s own', 'a', {}, { sent: false, prevented: false }],
  ])('%s', async (_, name, fields, { sent, prevented, breaks = 0 }) => {
    const { composer, chat, editor, write } = await setup()
    write('你好')
    const event = key(name, fields)
    composer.onKeydown(event)
    await flush()
    expect(chat.sendTextMessage).toHaveBeenCalledTimes(sent ? 1 : 0)
    expect(event.defaultPrevented).toBe(prevented)
    expect(editor.querySelectorAll('br')).toHaveLength(breaks)
  })

  it('Backspace in an empty field takes the last attachment back', async () => {
    const { composer } = await setup()
    composer.onDrop({ preventDefault() {}, dataTransfer: { types: ['Files'], files: [image(), image()] } })
    const event = key('Backspace')
    composer.onKeydown(event)
    expect([event.defaultPrevented, composer.tray.items.value.length]).toEqual([true, 1])
  })
})

describe('drafts', () => {
  it('keeps each conversation its own text across switches', async () => {
    const { props, composer, drafts, editor, write } = await setup({ drafts: fakeDrafts({ C2Cother: '给小刚的' }) })
    write('给小红的')
    props.conversation = { id: 'C2Cother', kind: 'c2c', userId: 'other', title: '小刚' }
    await flush()
    expect(drafts.state.drafts.C2Cpeer).toBe('给小红的')
    expect([editor.textContent, composer.draftText.value]).toEqual(['给小刚的', '给小刚的'])
  })

  it('drops a late draft answer once the user moved on or has typed', async () => {
    let answer
    const drafts = fakeDrafts()
    drafts.draftFor = vi.fn((id) => (id === 'C2Cslow' ? new Promise((resolve) => (answer = resolve)) : Promise.resolve('')))
    const { props, editor, write } = await setup({ drafts })
    props.conversation = { id: 'C2Cslow', kind: 'c2c', userId: 'slow', title: '慢' }
    await flush()
    props.conversation = c2c
    await flush()
    answer('慢会话的草稿')
    await flush()
    expect(editor.textContent).toBe('')

    props.conversation = { id: 'C2Cslow', kind: 'c2c', userId: 'slow', title: '慢' }
    await flush()
    write('新写的')
    answer('慢会话的草稿')
    await flush()
    expect(editor.textContent).toBe('新写的')
  })

  it('leaves the draft alone while a message is edited and brings it back after', async () => {
    const { props, editor, drafts, write } = await setup({ drafts: fakeDrafts({ C2Cpeer: '没写完的' }) })
    expect(editor.textContent).toBe('没写完的')
    props.editTarget = { messageID: 'm9', text: '原来的话' }
    await flush()
    write('原来的话，改过')
    props.editTarget = null
    await flush()
    expect([editor.textContent, drafts.state.drafts.C2Cpeer]).toEqual(['没写完的', '没写完的'])

    // The view ends the edit as it opens another conversation: the edited text is no draft.
    props.editTarget = { messageID: 'm9', text: '原来的话' }
    await flush()
    Object.assign(props, { conversation: { id: 'C2Cother', kind: 'c2c', userId: 'other', title: '小刚' }, editTarget: null })
    await flush()
    expect(drafts.state.drafts.C2Cpeer).toBe('没写完的')
  })

  it('gives the text back when the send is refused before any message showed', async () => {
    vi.spyOn(toast, 'error').mockImplementation(() => {})
    const send = vi.fn(async () => {
      throw new Error('网络不可用')
    })
    const { composer, editor, drafts, write } = await setup({ chat: fakeChat({ send }) })
    write('再试一次')
    await composer.send()
    expect([editor.textContent, drafts.state.drafts.C2Cpeer]).toEqual(['再试一次', '再试一次'])
    expect(toast.error).toHaveBeenCalledWith('网络不可用')
  })
})

describe('the "@" list of a group', () => {
  it('lists the first page for "@", searches after a pause for "@name", and moves around in it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { composer, chat, write } = await setup({ conversation: group })
    write('@')
    await flush()
    expect(composer.mention.value.options.map((option) => option.userId)).toEqual(['u1', 'u2'])
    const up = key('ArrowUp')
    composer.onKeydown(up)
    expect([up.defaultPrevented, composer.mention.value.cursor]).toEqual([true, 1])

    write('@阿')
    write('@阿杰')
    await vi.advanceTimersByTimeAsync(MENTION_SEARCH_DELAY_MS)
    expect(chat.searchGroupMembers).toHaveBeenCalledTimes(1)
    expect(composer.mention.value.options.map((option) => option.label)).toEqual(['阿杰本人'])
  })

  it('drops a late first page once a search for "@name" answered', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    let answer
    const chat = fakeChat()
    chat.getGroupMemberList = vi.fn(() => new Promise((resolve) => (answer = resolve)))
    const { composer, write } = await setup({ conversation: group, chat })
    write('@')
    write('@阿')
    await vi.advanceTimersByTimeAsync(MENTION_SEARCH_DELAY_MS)
    answer({ list: [member('u1', '阿杰'), member('u2', '阿明')] })
    await flush()
    expect(composer.mention.value.options.map((option) => option.label)).toEqual(['阿本人'])
  })

  it('Escape closes the list and stays off the send rules', async () => {
    const { composer, chat, write } = await setup({ conversation: group })
    write('@')
    await flush()
    const escape = key('Escape')
    composer.onKeydown(escape)
    expect([escape.defaultPrevented, composer.mention.value]).toEqual([true, null])
    expect(chat.sendTextMessage).not.toHaveBeenCalled()
  })
})

describe('the voice panel', () => {
  const space = (fields = {}, target = document.body) => {
    const event = new KeyboardEvent('keydown', { code: 'Space', key: ' ', cancelable: true, ...fields })
    Object.defineProperty(event, 'target', { value: target })
    window.dispatchEvent(event)
    return event
  }

  async function openVoice() {
    vi.spyOn(mediaPermissions, 'requestMediaPermission').mockResolvedValue({ granted: true })
    const context = await setup()
    await context.composer.toggleVoicePanel()
    return context
  }

  it.each([
    ['starts a recording', {}, null, 'voiceRecording'],
    ['is ignored when held down', { repeat: true }, null, 'voiceIdle'],
    ['is ignored with a modifier', { ctrlKey: true }, null, 'voiceIdle'],
    ['is ignored in a text field', {}, 'textarea', 'voiceIdle'],
  ])('Space %s', async (_, fields, targetTag, mode) => {
    const { composer } = await openVoice()
    const target = targetTag ? document.body.appendChild(document.createElement(targetTag)) : document.body
    space(fields, target)
    await flush()
    expect(composer.mode.value).toBe(mode)
  })

  it('stops with Space, leaves a ready clip alone, and sends a clip that reached the limit', async () => {
    const { composer, chat } = await openVoice()
    space()
    await flush()
    space()
    await flush()
    expect([composer.mode.value, composer.voiceSeconds.value]).toEqual(['voiceReady', 3])
    space()
    await flush()
    expect(composer.mode.value).toBe('voiceReady')

    composer.rerecord()
    space()
    await flush()
    recorder.current.limit({ durationSeconds: 60 })
    await flush()
    expect(chat.sendAudioMessage).toHaveBeenCalledTimes(1)
    expect(composer.mode.value).toBe('voiceIdle')
  })

  it('drops a running recording when the window loses focus', async () => {
    const { composer } = await openVoice()
    space()
    await flush()
    window.dispatchEvent(new Event('blur'))
    expect(recorder.current.cancel).toHaveBeenCalled()
    expect(composer.mode.value).toBe('voiceIdle')
  })

  it('stays closed without the microphone, saying why', async () => {
    vi.spyOn(mediaPermissions, 'requestMediaPermission').mockResolvedValue({ granted: false, message: '麦克风权限未开启' })
    const error = vi.spyOn(toast, 'error').mockImplementation(() => {})
    const { composer } = await setup()
    await composer.toggleVoicePanel()
    expect(composer.mode.value).toBe('text')
    expect(error).toHaveBeenCalledWith('麦克风权限未开启')
  })
})

describe('the height', () => {
  it.each([
    ['not a number', 'abc', NATURAL_HEIGHT],
    ['below the natural height', 100, NATURAL_HEIGHT],
    ['within the range', 200, 200],
    ['above half again', 1000, 264],
  ])('%s is kept in range', (_, value, height) => {
    expect(clampHeight(value)).toBe(height)
  })

  it('follows the drag and is stored once the drag rests', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const { composer } = await setup()
    composer.startResize({ preventDefault() {}, clientY: 500 })
    window.dispatchEvent(Object.assign(new Event('pointermove'), { clientY: 480 }))
    window.dispatchEvent(Object.assign(new Event('pointermove'), { clientY: 460 }))
    window.dispatchEvent(new Event('pointerup'))
    expect(composer.fieldStyle.value.height).toBe(`${NATURAL_HEIGHT + 40 - 84}px`)
    expect(storage.get(StorageKeys.uiComposerHeightPrefix)).toBeFalsy()
    await vi.runAllTimersAsync()
    expect(storage.get(StorageKeys.uiComposerHeightPrefix)).toBe(String(NATURAL_HEIGHT + 40))
  })
})
