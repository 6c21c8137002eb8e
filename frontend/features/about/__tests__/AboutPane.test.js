// @vitest-environment jsdom
/* eslint-disable vue/one-component-per-file -- stand-ins for the lazily loaded panels */
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { toast } from '../../../app/ui/toast.js'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'

const repository = vi.hoisted(() => ({
  getContact: vi.fn(),
  getPage: vi.fn(),
  checkUpdate: vi.fn(),
}))

vi.mock('../../../session/appSettingRepository.js', () => ({ appSettingRepository: repository }))
vi.mock('../../settings/index.js', () => ({
  loadFeedbackPanel: async () => defineComponent({ setup: () => () => h('p', { class: 'feedback-stub' }) }),
}))
vi.mock('../../security/index.js', () => ({
  loadCancelAccountDialog: async () =>
    defineComponent({
      emits: ['close'],
      setup:
        (_, { emit }) =>
        () =>
          h('button', { class: 'cancel-stub', onClick: () => emit('close') }),
    }),
}))

const { default: AboutPane } = await import('../components/AboutPane.vue')

const flush = async () => {
  for (let i = 0; i < 5; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
  }
}
const $ = (root, id) => root.querySelector(`[data-testid="${id}"]`)

let shell

beforeEach(() => {
  vi.clearAllMocks()
  repository.getContact.mockResolvedValue({ servicePhone: '4008001234', feedbackDisabled: false })
  repository.getPage.mockResolvedValue({ title: '用户协议', contentHtml: '<p onclick="x()">条款</p><script>window.pwned = 1</script>' })
  repository.checkUpdate.mockResolvedValue({
    hasUpdate: true,
    latestVersion: '1.3.0',
    latestBuild: '',
    updateUrl: 'https://dl.quillo.test/1.3.0/setup.exe',
    changelogHtml: '<ul><li>修复</li></ul><img src="x" onerror="window.pwned = 1">',
  })
  shell = installFakeShell({
    label: 'modal-about',
    handlers: {
      'plugin:app|version': () => '1.2.0',
      desktop_update_check: () => ({ version: '1.3.0', notes: '' }),
      desktop_update_install: () => {
        throw new Error('installing updates is not supported on this system')
      },
    },
  })
})

afterEach(() => {
  unmountAll()
  removeFakeShell()
  for (const item of [...toast.state.items]) toast.remove(item.id)
})

describe('AboutPane', () => {
  it('checks for an update, shows the sanitised change log and falls back to the browser when the update fails', async () => {
    const { root } = mount(AboutPane, { popupMode: true })
    await flush()
    expect($(root, 'about-title').textContent).toBe('检查更新')
    expect($(root, 'about-current-version').textContent).toBe('1.2.0')
    expect($(root, 'about-check-summary').textContent).toBe('点击右侧按钮可从业务端检查桌面端新版本。')

    $(root, 'about-check-update').click()
    await flush()
    expect(repository.checkUpdate).toHaveBeenCalledWith('windows', '1.2.0', undefined, 'v2')
    expect($(root, 'about-check-summary').textContent).toBe('检测到新版本 1.3.0。')
    expect($(root, 'about-changelog').innerHTML).toBe('<ul><li>修复</li></ul><img src="x">')

    $(root, 'about-start-update').click()
    await flush()
    expect(shell.of('desktop_update_check')[0].args.manifestUrl).toBe('https://dl.quillo.test/1.3.0/update.json')
    expect(toast.state.items.map((item) => item.message)).toContain('自动更新失败，已为你打开下载页面')
    expect(shell.of('plugin:opener|open_url').map((r) => r.args.url)).toEqual(['https://dl.quillo.test/1.3.0/setup.exe'])
    expect($(root, 'about-start-update').textContent.trim()).toBe('立即更新')
  })

  it('shows a server page through SafeHtml, fetched once, and opens the cancellation dialog over the current item', async () => {
    const { root } = mount(AboutPane, { popupMode: true })
    await flush()
    $(root, 'about-menu-user_agreement').click()
    await flush()
    expect($(root, 'about-page').querySelector('.safe-html').innerHTML).toBe('<p>条款</p>')
    $(root, 'about-menu-contact').click()
    await flush()
    expect($(root, 'about-contact-phone').textContent).toBe('拨打')
    $(root, 'about-menu-user_agreement').click()
    $(root, 'about-menu-cancel').click()
    await flush()
    expect(repository.getPage).toHaveBeenCalledTimes(1)
    expect($(root, 'about-title').textContent).toBe('用户协议')
    expect(root.querySelector('.cancel-stub')).not.toBeNull()
    root.querySelector('.cancel-stub').click()
    await flush()
    expect(root.querySelector('.cancel-stub')).toBeNull()
    expect(window.pwned).toBeUndefined()
  })

  it('hides feedback when the contact settings close it and offers no update item outside the shell', async () => {
    removeFakeShell()
    repository.getContact.mockResolvedValue({ feedbackDisabled: true })
    const { root } = mount(AboutPane, { webModal: true })
    await flush()
    expect($(root, 'about-menu-update')).toBeNull()
    expect($(root, 'about-menu-feedback')).toBeNull()
    expect($(root, 'about-title').textContent).toBe('用户协议')
    expect(repository.getPage.mock.calls[0][0]).toBe('user_agreement')
  })
})
