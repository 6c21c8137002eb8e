// What the settings pane hands its sections: the settings state and its actions, the
// platform, the one open drop-down, and the confirmation dialog.
export const SETTINGS_CONTEXT = Symbol('settings-pane')

export const SETTINGS_SECTIONS = Object.freeze([
  { key: 'general', label: '通用设置' },
  { key: 'notification', label: '消息通知' },
  { key: 'shortcut', label: '快捷键' },
  { key: 'storage', label: '存储管理', desktopOnly: true },
  { key: 'theme', label: '个性主题', tag: 'NEW' },
  { key: 'authorization', label: '三方授权管理' },
])

export const visibleSections = (isWeb) => SETTINGS_SECTIONS.filter((section) => !(section.desktopOnly && isWeb))
export const sectionLabel = (key) => SETTINGS_SECTIONS.find((section) => section.key === key)?.label ?? '设置'

export const FONT_FAMILIES = Object.freeze([
  { value: 'Default', label: '跟随系统' },
  { value: 'PingFang', label: '苹方' },
  { value: 'AliFangYuan', label: '阿里妈妈方圆体' },
])

export const FONT_SCALES = Object.freeze([
  { value: 0.9, label: '小' },
  { value: 1, label: '标准' },
  { value: 1.15, label: '大' },
  { value: 1.3, label: '特大' },
])

export const THEME_MODES = Object.freeze([
  { value: 'light', label: '浅色' },
  { value: 'dark', label: '深色' },
  { value: 'system', label: '跟随系统' },
])

export const LIGHT_THEMES = Object.freeze([
  { value: 'default', label: '默认白', description: '侧边栏和工作区都保持清爽白色', swatch: ['#ffffff', '#2563eb'] },
  { value: 'green', label: '森林绿', description: '保留桌面端绿色品牌感，工作区更柔和', swatch: ['#f1f8f3', '#16a34a'] },
  { value: 'yellow', label: '暖阳黄', description: '明亮暖黄风格，右侧背景对齐表情页', swatch: ['#fff8e6', '#f99b0c'] },
])
