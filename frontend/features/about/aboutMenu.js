// The about view's menu and its fixed texts.

export const ABOUT_MENU = Object.freeze([
  { key: 'update', label: '检查更新', shellOnly: true },
  { key: 'user_agreement', label: '用户协议', page: true },
  { key: 'member_service_agreement', label: '权益服务协议', page: true },
  { key: 'privacy_policy', label: '隐私政策', page: true },
  { key: 'disclaimer', label: '免责声明', page: true },
  { key: 'info_collect_list', label: '信息收集清单', page: true },
  { key: 'info_share_list', label: '信息共享清单', page: true },
  { key: 'contact', label: '联系我们' },
  { key: 'feedback', label: '意见反馈', feedback: true },
  { key: 'cancel', label: '申请注销账户', dialog: true },
])

export const PAGE_KEYS = Object.freeze(ABOUT_MENU.filter((item) => item.page).map((item) => item.key))
export const ABOUT_TITLE = '关于我们'

export const aboutMenuItems = ({ inShell, feedbackDisabled }) =>
  ABOUT_MENU.filter((item) => (!item.shellOnly || inShell) && (!item.feedback || !feedbackDisabled))

export const isPageKey = (key) => PAGE_KEYS.includes(key)

export const menuLabel = (key) => ABOUT_MENU.find((item) => item.key === key)?.label ?? ABOUT_TITLE

export const AboutTexts = Object.freeze({
  upToDate: '已是最新版本',
  checkFailed: '检查更新失败',
  contactFailed: '获取联系我们失败',
  helpCenterFailed: '无法打开帮助中心，请稍后重试',
  pageEmpty: '页面内容为空',
  pageFailed: '获取页面失败',
})

// The version section's summary line.
export function checkSummary(check) {
  if (check.error !== null) return check.error || '检查更新失败。'
  if (check.result === null) return '点击右侧按钮可从业务端检查桌面端新版本。'
  if (!check.result.hasUpdate) return '当前已经是最新版本。'
  return `检测到新版本 ${versionText(check.result)}。`
}

export const versionText = ({ latestVersion, latestBuild }) => (latestBuild ? `${latestVersion}(${latestBuild})` : latestVersion)
