/*
 * The notification permission of the settings' "消息通知" section, on macOS (the
 * system's, through the shell) and on the web (the browser's): its state, read again
 * when the window comes back to the front, and the one action that state offers.
 */
import { reactive } from 'vue'

// authorization_status of the shell's summary -> our state.
const MAC_STATES = Object.freeze({
  authorized: 'enabled',
  provisional: 'enabled',
  ephemeral: 'enabled',
  denied: 'disabled',
  notDetermined: 'notDetermined',
  not_determined: 'notDetermined',
})
const WEB_STATES = Object.freeze({ granted: 'enabled', denied: 'disabled', default: 'notDetermined' })

export const NOTIFICATION_BADGES = Object.freeze({
  enabled: { text: '已开启', tone: 'success' },
  disabled: { text: '未开启', tone: 'warning' },
  notDetermined: { text: '未授权', tone: 'muted' },
  unsupported: { text: '不可用', tone: 'muted' },
})

// What the panel shows for a state, on macOS or the web.
export function notificationPanel(status, { web }) {
  const title = web ? '浏览器通知权限' : '系统通知权限'
  const where = web ? '浏览器' : '系统'
  const texts = {
    enabled: [`已允许${where}通知，新消息横幅可以正常弹出。`, '已开启'],
    disabled: [
      web ? '通知已被浏览器拦截，请在网站设置中允许通知。' : '通知已被系统设置拦截。点击右侧打开系统通知设置重新开启。',
      web ? '查看说明' : '打开系统设置',
    ],
    notDetermined: [`尚未授权${where}通知。点击右侧发起授权，允许后即可弹出新消息横幅。`, '发起授权'],
    unsupported: [`当前环境暂不支持${where}通知。`, '不可用'],
  }
  const [description, button] = texts[status] ?? texts.unsupported
  return {
    title,
    badge: NOTIFICATION_BADGES[status] ?? NOTIFICATION_BADGES.unsupported,
    description,
    button,
    disabled: status === 'enabled' || status === 'unsupported',
  }
}

/**
 * web: the browser's permission instead of the system's; shell: { summary, request,
 * openSettings } (the macOS commands); browser: the Notification class, or null;
 * notify: the toasts.
 */
export function useNotificationPermission({ web, shell, browser = globalThis.Notification ?? null, notify }) {
  const state = reactive({ status: 'unsupported', loading: false, busy: false })

  async function read() {
    if (web) return browser ? (WEB_STATES[browser.permission] ?? 'unsupported') : 'unsupported'
    const summary = await shell.summary()
    if (summary?.available !== true) return 'unsupported'
    return MAC_STATES[summary.authorization_status] ?? 'unsupported'
  }

  async function load() {
    state.loading = true
    try {
      state.status = await read()
    } catch {
      state.status = 'unsupported'
    } finally {
      state.loading = false
    }
  }

  async function runAction() {
    if (state.busy) return
    state.busy = true
    try {
      if (state.status === 'notDetermined') {
        const allowed = web ? (await browser.requestPermission()) === 'granted' : (await shell.request()) === true
        if (!allowed) notify.info('未允许通知，新消息横幅不会弹出')
      } else if (state.status === 'disabled') {
        if (web) notify.info('请在浏览器的网站设置中允许本站发送通知。')
        else if ((await shell.openSettings()) !== true) notify.info('请前往“系统设置 - 通知”中允许奎洛发送通知。')
      }
    } catch (error) {
      notify.error(error?.message || '通知权限操作失败')
    } finally {
      state.busy = false
    }
    await load()
  }

  return { state, load, runAction }
}
