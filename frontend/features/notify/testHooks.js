/*
 * In a page the harness or the shell's popup snapshot marked, the message attention popup
 * can be opened by name ("attention") as a tray hover would show it, over sample items:
 * nothing feeds attention before the conversation list does. A normal page exposes nothing.
 */
import { registerTestPopup } from '../../app/testHooks.js'

const MINUTE = 60_000

export function sampleAttentionItems(now = Date.now()) {
  return [
    { conversationId: 'C2Cu1930000000000000002', title: '演示玩家二号', body: '今晚八点开黑吗？我把上次的车队叫上', unread: 3, timestamp: now - MINUTE },
    { conversationId: 'GROUPg-weekend', title: '周末上分车队', body: '小鹿：[图片]', unread: 12, timestamp: now - 6 * MINUTE },
    { conversationId: 'C2Cu1930000000000000003', title: '陪练小雨', body: '订单已完成，感谢支持~', unread: 1, timestamp: now - 42 * MINUTE },
  ]
}

export function exposeForEndToEndTests(service) {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  // What the tray shows of attention: its rows and whether it blinks.
  window.__quilloNotify = Object.freeze({
    attention: () => ({ items: service.messagePopupItems.map((item) => item.conversationId), blinking: service.trayBlinkTimer !== null }),
    markMainWindowHidden: () => service.markMainWindowHidden(),
    markMainWindowFocused: () => service.handleMainFocusChanged(true),
  })
  registerTestPopup('attention', () => {
    // The main window counts as behind, so the items collect and the hover may show them.
    service.markMainWindowHidden()
    service.notify(sampleAttentionItems())
    service.handleTrayHover({ phase: 'enter' })
  })
}
