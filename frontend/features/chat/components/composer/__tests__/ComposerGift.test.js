// The gift button: hidden for official accounts and while youth mode restricts; it opens
// the gift picker for the chat, whose card goes out through the composer's send with
// its local message.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive, ref } from 'vue'
import { mount, unmountAll } from '../../../../../test/mount.js'
import { configureChatAccounts } from '../../../../../session/chat/chatAccounts.js'

const restricted = ref(false)
const picker = vi.hoisted(() => ({ open: vi.fn() }))
vi.mock('../../../../../session/youthMode/youthModeGuard.js', () => ({
  youthModeGuard: {
    get restricted() {
      return restricted.value
    },
  },
}))
vi.mock('../../../../gifts/index.js', () => ({ openChatGiftPicker: picker.open, pickGiftReceiver: vi.fn() }))

const { default: ChatComposer } = await import('../ChatComposer.vue')

const flush = async () => {
  for (let i = 0; i < 3; i += 1) {
    await Promise.resolve()
    await nextTick()
  }
}

function setup(conversation) {
  const chat = {
    getLoginUserId: () => 'me',
    sendGiftMessage: vi.fn(async (request) => {
      request.onCreated({ messageID: 'tmp-gift', status: 'unSend' })
      return { messageID: 'gift-1' }
    }),
  }
  const messageCache = { insertLocal: vi.fn(), replaceLocal: vi.fn(), updateLocal: vi.fn() }
  const drafts = { state: reactive({ drafts: {} }), setDraft: vi.fn(), draftFor: vi.fn(async () => ''), requestSync: vi.fn() }
  return { ...mount(ChatComposer, { conversation, messageCache, draftStore: drafts, chat }), chat, messageCache }
}

afterEach(() => {
  unmountAll()
  restricted.value = false
  configureChatAccounts({})
})

describe('the gift button', () => {
  it('opens the picker for the one-to-one chat and sends the card with its local message', async () => {
    const { root, chat, messageCache } = setup({ id: 'C2Cpeer', kind: 'c2c', userId: 'peer', title: '小红' })
    await flush()
    root.querySelector('[data-testid="composer-gift"]').click()
    await flush()
    const [target, { sendCard }] = picker.open.mock.calls[0]
    expect(target).toEqual({ kind: 'c2c', receiverImUserId: 'peer', receiverName: '小红' })
    await sendCard({ conversationType: 'C2C', to: 'peer', data: '{"gift":1}', summary: '[礼物] 火箭' })
    expect(chat.sendGiftMessage).toHaveBeenCalledWith(
      expect.objectContaining({ conversationID: 'C2Cpeer', customElemData: '{"gift":1}', summary: '[礼物] 火箭' }),
    )
    expect(messageCache.insertLocal).toHaveBeenCalledWith('C2Cpeer', expect.objectContaining({ messageID: 'tmp-gift' }))
    expect(messageCache.replaceLocal).toHaveBeenCalledWith('C2Cpeer', 'tmp-gift', { messageID: 'gift-1' })
  })

  it('is hidden while youth mode restricts and in official-account chats', async () => {
    restricted.value = true
    const first = setup({ id: 'C2Cpeer', kind: 'c2c', userId: 'peer', title: '小红' })
    await flush()
    expect(first.root.querySelector('[data-testid="composer-gift"]')).toBeNull()
    restricted.value = false
    await flush()
    expect(first.root.querySelector('[data-testid="composer-gift"]')).not.toBeNull()

    configureChatAccounts({ serverAdmin: 'administrator' })
    const official = setup({ id: 'C2Cadministrator', kind: 'c2c', userId: 'administrator', title: '官方' })
    await flush()
    expect(official.root.querySelector('[data-testid="composer-gift"]')).toBeNull()
    expect(official.root.querySelector('[data-testid="composer-blocked"]').textContent).toBe('官方账号仅用于发送通知，无法回复')
  })
})
