// The message menu's mute and unmute: the member's mute goes to the chat service and the
// open view, and the toast names the member with the name isolated, so an unclosed
// override in a name card cannot turn our words around.
import { describe, expect, it, vi } from 'vitest'
import { createMessageActions } from '../messageActions.js'

const NOW = 1_800_000_000_000

function setup() {
  const toast = { success: vi.fn(), error: vi.fn(), info: vi.fn() }
  const chat = { muteGroupMember: vi.fn(async () => {}) }
  const actions = createMessageActions({ chat, toast, cache: {}, revokedTexts: {}, now: () => NOW, chooseMuteSeconds: async () => 600 })
  const view = { setMemberMute: vi.fn() }
  return { actions, chat, toast, view }
}

describe('muting the sender of a group message', () => {
  it.each([
    ['a name card with an unclosed override', { nameCard: '阿杰\u202E', nick: 'jie' }, '\u2068阿杰\u2069'],
    ['a nick', { nick: 'Bob' }, '\u2068Bob\u2069'],
    ['no name', {}, '该成员'],
  ])('names %s isolated in both toasts', async (_, names, shown) => {
    const { actions, chat, toast, view } = setup()
    const message = { messageID: 'm1', groupID: 'g1', from: 'u2', ...names }
    await actions.run('mute', message, view)
    await actions.run('unmute', message, view)
    expect(chat.muteGroupMember.mock.calls).toEqual([
      ['g1', 'u2', 600],
      ['g1', 'u2', 0],
    ])
    expect(view.setMemberMute.mock.calls).toEqual([
      ['u2', NOW / 1000 + 600],
      ['u2', 0],
    ])
    expect(toast.success.mock.calls).toEqual([[`已禁言 ${shown} 10 分钟`], [`已解除 ${shown} 的禁言`]])
  })
})
