// @vitest-environment node
// The notification permission panel of macOS (the shell's summary) and the web (the
// browser's permission): its state and the one action each state offers.
import { describe, expect, it, vi } from 'vitest'
import { notificationPanel, useNotificationPermission } from '../composables/useNotificationPermission.js'

const notifyRecorder = () => {
  const seen = []
  return { seen, notify: { info: (m) => seen.push(['info', m]), error: (m) => seen.push(['error', m]) } }
}

describe('the notification permission', () => {
  // shell status -> badge, button, action called
  it.each([
    [{ available: true, authorization_status: 'authorized' }, '已开启', '已开启', null],
    [{ available: true, authorization_status: 'notDetermined' }, '未授权', '发起授权', 'request'],
    [{ available: true, authorization_status: 'denied' }, '未开启', '打开系统设置', 'openSettings'],
    [{ available: false, authorization_status: 'unsupported' }, '不可用', '不可用', null],
    [null, '不可用', '不可用', null],
  ])('on macOS, the summary %j: %s, "%s"', async (summary, badge, button, action) => {
    const shell = { summary: vi.fn(async () => summary), request: vi.fn(async () => true), openSettings: vi.fn(async () => true) }
    const permission = useNotificationPermission({ web: false, shell, notify: notifyRecorder().notify })
    await permission.load()
    const panel = notificationPanel(permission.state.status, { web: false })
    expect([panel.title, panel.badge.text, panel.button, panel.disabled]).toEqual(['系统通知权限', badge, button, action === null])
    await permission.runAction()
    expect([shell.request.mock.calls.length, shell.openSettings.mock.calls.length]).toEqual([action === 'request' ? 1 : 0, action === 'openSettings' ? 1 : 0])
    expect(shell.summary).toHaveBeenCalledTimes(2)
  })

  it('in the browser asks once and shows what the user chose; a refusal is said, not silent', async () => {
    const browser = { permission: 'default', requestPermission: vi.fn(async () => (browser.permission = 'denied')) }
    const { seen, notify } = notifyRecorder()
    const permission = useNotificationPermission({ web: true, browser, notify })
    await permission.load()
    expect(notificationPanel(permission.state.status, { web: true })).toMatchObject({ title: '浏览器通知权限', button: '发起授权' })
    await permission.runAction()
    expect(permission.state.status).toBe('disabled')
    expect(seen).toEqual([['info', '未允许通知，新消息横幅不会弹出']])
    const none = useNotificationPermission({ web: true, browser: null, notify })
    await none.load()
    expect(none.state.status).toBe('unsupported')
  })
})
