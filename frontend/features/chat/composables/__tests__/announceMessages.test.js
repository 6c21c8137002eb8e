// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { followAnnouncedMessages } from '../announceMessages.js'

function fakeChat() {
  const handlers = []
  return {
    on: (name, handler) => (handlers.push([name, handler]), () => {}),
    emit: (name, records) => handlers.filter(([n]) => n === name).forEach(([, h]) => h(records)),
  }
}

describe('received messages said through the live region', () => {
  it('says the sender and text of each new message once, nothing of own messages, tips, typing or revoked ones', () => {
    const chat = fakeChat()
    const said = []
    followAnnouncedMessages({ chat, say: (line) => said.push(line) })
    const m = (messageID, fields) => ({ messageID, type: 'TIMTextElem', from: 'u1', previewText: '在吗', ...fields })
    chat.emit('messageReceived', [
      m('a', { nick: '阿九' }),
      m('b', { nick: '阿九', nameCard: '九哥', previewText: '[图片]' }),
      m('c', { isSelf: true }),
      m('d', { type: 'TIMGroupTipElem', previewText: '小鹿 加入了群聊' }),
      m('e', { isTypingStatus: true }),
      m('f', { isRevoked: true }),
      m('g', { previewText: '  ' }),
    ])
    // The same message heard again (pushed, then synced).
    chat.emit('messageReceived', [m('a', { nick: '阿九' }), m('h', {})])
    expect(said).toEqual(['阿九：在吗', '九哥：[图片]', 'u1：在吗'])
  })
})
