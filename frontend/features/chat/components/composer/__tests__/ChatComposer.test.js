// The composer mounted: Enter and Ctrl+Enter by the stored send shortcut, breaks kept in
// the sent text, the @all refusal for members, the draft kept in the list's store, and
// Backspace taking a whole emoji.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { StorageKeys, storage } from '../../../../../app/storage.js'
import { toast } from '../../../../../app/ui/toast.js'
import { mount, unmountAll } from '../../../../../test/mount.js'
import { createEmojiNode } from '../../../composer/editorText.js'
import ChatComposer from '../ChatComposer.vue'

const c2c = { id: 'C2Cpeer', kind: 'c2c', userId: 'peer', title: '小红' }
const group = { id: 'GROUPg1', kind: 'group', userId: '', title: '车队' }

function fakeChat({ role = 'Member' } = {}) {
  let n = 0
  return {
    getLoginUserId: () => 'me',
    getGroupProfile: vi.fn(async () => ({ role, muteAllMembers: false, selfMuteTime: 0 })),
    getGroupMemberList: vi.fn(async () => ({ list: [] })),
    sendTypingStatusMessage: vi.fn(),
    modifyTextMessage: vi.fn(async (message, text) => ({ ...message, text, isEdited: true })),
    sendTextMessage: vi.fn(async (request) => {
      n += 1
      request.onCreated({ messageID: `tmp-${n}`, status: 'unSend', text: request.text })
      return { messageID: `sent-${n}`, text: request.text }
    }),
  }
}

function fakeDrafts() {
  const state = reactive({ drafts: {} })
  return { state, setDraft: vi.fn((id, text) => (state.drafts[id] = text)), draftFor: vi.fn(async (id) => state.drafts[id] ?? ''), requestSync: vi.fn() }
}

const cache = () => ({ insertLocal: vi.fn(), replaceLocal: vi.fn(), updateLocal: vi.fn() })

async function setup({ conversation = c2c, shortcut, chat = fakeChat() } = {}) {
  if (shortcut) storage.set(StorageKeys.messageSendShortcut, shortcut)
  const drafts = fakeDrafts()
  const messageCache = cache()
  const mounted = mount(ChatComposer, { conversation, messageCache, draftStore: drafts, chat })
  await flush()
  const editor = mounted.root.querySelector('[data-testid="composer-editor"]')
  return { ...mounted, editor, chat, drafts, messageCache }
}

async function flush() {
  for (let i = 0; i < 4; i += 1) {
    await Promise.resolve()
    await nextTick()
  }
}

// Types text at the caret (the end when the field has none) as the browser would, then
// tells the composer.
function type(editor, text) {
  editor.focus()
  const selection = window.getSelection()
  let range = selection.rangeCount ? selection.getRangeAt(0) : null
  if (!range || !editor.contains(range.startContainer)) {
    range = document.createRange()
    range.selectNodeContents(editor)
    range.collapse(false)
  }
  const node = document.createTextNode(text)
  range.insertNode(node)
  range.setStartAfter(node)
  range.collapse(true)
  selection.removeAllRanges()
  selection.addRange(range)
  editor.dispatchEvent(new Event('input', { bubbles: true }))
}

const press = (editor, key, mods = {}) => {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods })
  editor.dispatchEvent(event)
  return event
}

beforeEach(() => storage.remove(StorageKeys.messageSendShortcut))
afterEach(() => {
  unmountAll()
  vi.restoreAllMocks()
})

describe('the composer field', () => {
  it('with "Enter": Shift+Enter breaks the line, Enter sends the text with the break', async () => {
    const { editor, chat, messageCache, events } = await setup()
    type(editor, '第一行')
    expect(press(editor, 'Enter', { shiftKey: true }).defaultPrevented).toBe(true)
    type(editor, '第二行')
    expect(chat.sendTextMessage).not.toHaveBeenCalled()
    press(editor, 'Enter')
    await flush()
    expect(chat.sendTextMessage).toHaveBeenCalledWith(expect.objectContaining({ conversationID: 'C2Cpeer', text: '第一行\n第二行' }))
    expect(messageCache.insertLocal).toHaveBeenCalledWith('C2Cpeer', expect.objectContaining({ messageID: 'tmp-1', status: 'unSend' }))
    expect(messageCache.replaceLocal).toHaveBeenCalledWith('C2Cpeer', 'tmp-1', expect.objectContaining({ messageID: 'sent-1' }))
    expect(events).toContainEqual(['sent', { conversationId: 'C2Cpeer', message: { messageID: 'sent-1', text: '第一行\n第二行' } }])
    expect(editor.textContent).toBe('')
  })

  it('with "Ctrl+Enter": Enter breaks the line, Ctrl+Enter sends', async () => {
    const { editor, chat } = await setup({ shortcut: 'Ctrl+Enter' })
    type(editor, 'a')
    press(editor, 'Enter')
    type(editor, 'b')
    expect(chat.sendTextMessage).not.toHaveBeenCalled()
    expect(editor.querySelectorAll('br').length).toBeGreaterThan(0)
    press(editor, 'Enter', { ctrlKey: true })
    await flush()
    expect(chat.sendTextMessage).toHaveBeenCalledWith(expect.objectContaining({ text: 'a\nb' }))
  })

  it('does nothing on Enter during input-method composition or with a blank field', async () => {
    const { editor, chat } = await setup()
    type(editor, 'ni')
    press(editor, 'Enter', { isComposing: true })
    editor.replaceChildren(document.createTextNode('  '))
    press(editor, 'Enter')
    await flush()
    expect(chat.sendTextMessage).not.toHaveBeenCalled()
  })

  it('keeps the draft in the list store and the hint follows the shortcut', async () => {
    const { editor, drafts, root } = await setup()
    type(editor, '草稿')
    expect(drafts.setDraft).toHaveBeenLastCalledWith('C2Cpeer', '草稿')
    expect(root.textContent).toContain('Enter 发送 · Ctrl + Enter 换行')
  })

  it('refuses @所有人 from a group member with the text, sending nothing', async () => {
    const warning = vi.spyOn(toast, 'warning').mockImplementation(() => {})
    const { editor, chat } = await setup({ conversation: group })
    type(editor, '@所有人 今晚开会')
    press(editor, 'Enter')
    await flush()
    expect(warning).toHaveBeenCalledWith('仅群主或管理员可 @所有人')
    expect(chat.sendTextMessage).not.toHaveBeenCalled()
    expect(editor.textContent).toBe('@所有人 今晚开会')
  })

  it('lets an owner mention everyone', async () => {
    const { editor, chat } = await setup({ conversation: group, chat: fakeChat({ role: 'Owner' }) })
    type(editor, '@所有人 今晚开会')
    press(editor, 'Escape')
    press(editor, 'Enter')
    await flush()
    expect(chat.sendTextMessage).toHaveBeenCalledWith(expect.objectContaining({ text: '@所有人 今晚开会', atAll: true, kind: 'group' }))
  })

  it('Backspace right after an emoji removes the whole token from the draft', async () => {
    const { editor, drafts } = await setup()
    type(editor, 'hi')
    editor.append(createEmojiNode(document, 'smile'), document.createTextNode(''))
    const range = document.createRange()
    range.setStart(editor.lastChild, 0)
    range.collapse(true)
    window.getSelection().removeAllRanges()
    window.getSelection().addRange(range)
    editor.dispatchEvent(new Event('input', { bubbles: true }))
    expect(drafts.setDraft).toHaveBeenLastCalledWith('C2Cpeer', 'hi[e:smile]')
    expect(press(editor, 'Backspace').defaultPrevented).toBe(true)
    expect(drafts.setDraft).toHaveBeenLastCalledWith('C2Cpeer', 'hi')
  })

  it('edits a message in place and replies with the reference, clearing each bar', async () => {
    const target = {
      messageID: 'm9',
      type: 'TIMTextElem',
      text: '原来的话',
      isSelf: true,
      kind: 'c2c',
      sdkMessage: { ID: 'sdk-9' },
      timestampMs: 1_700_000_000_000,
    }
    const { editor, chat, messageCache, state, events, root } = await setup()
    state.editTarget = target
    await flush()
    expect(root.querySelector('[data-testid="composer-edit-bar"]').textContent).toContain('编辑消息')
    expect(editor.textContent).toBe('原来的话')
    type(editor, '，改过了')
    press(editor, 'Enter')
    await flush()
    expect(chat.modifyTextMessage).toHaveBeenCalledWith(target, '原来的话，改过了')
    expect(messageCache.replaceLocal).toHaveBeenCalledWith('C2Cpeer', 'm9', expect.objectContaining({ text: '原来的话，改过了' }))
    expect(events).toContainEqual(['clear-edit'])
    expect(chat.sendTextMessage).not.toHaveBeenCalled()

    state.editTarget = null
    state.replyTarget = { ...target, isSelf: false, from: 'peer' }
    await flush()
    expect(root.querySelector('[data-testid="composer-reply-bar"]').textContent).toContain('回复 小红')
    type(editor, '收到')
    press(editor, 'Enter')
    await flush()
    const reply = JSON.parse(chat.sendTextMessage.mock.calls[0][0].cloudCustomData).messageReply
    expect([reply.messageID, reply.messageSender]).toEqual(['sdk-9', '小红'])
    expect(events).toContainEqual(['clear-reply'])
  })

  it('keeps each conversation its own draft across a switch', async () => {
    const { editor, drafts, state } = await setup()
    type(editor, '给小红的')
    state.conversation = { id: 'C2Cother', kind: 'c2c', userId: 'other', title: '小刚' }
    await flush()
    expect(drafts.state.drafts.C2Cpeer).toBe('给小红的')
    expect(editor.textContent).toBe('')
    drafts.state.drafts.C2Cpeer = '给小红的[e:smile]\n第二行'
    state.conversation = c2c
    await flush()
    expect(editor.querySelector('[data-emoji-id="smile"]')).not.toBeNull()
    expect(editor.querySelectorAll('br')).toHaveLength(1)
  })

  it('ends the typing signal in the conversation it started in when the user switches', async () => {
    const { editor, chat, state } = await setup()
    editor.dispatchEvent(new Event('focus'))
    type(editor, '在打字')
    expect(chat.sendTypingStatusMessage).toHaveBeenLastCalledWith({ conversationID: 'C2Cpeer', userID: 'peer', isTyping: true })
    state.conversation = { id: 'C2Cother', kind: 'c2c', userId: 'other', title: '小刚' }
    await flush()
    expect(chat.sendTypingStatusMessage).toHaveBeenLastCalledWith({ conversationID: 'C2Cpeer', userID: 'peer', isTyping: false })
    expect(chat.sendTypingStatusMessage).toHaveBeenCalledTimes(2)
  })
})
