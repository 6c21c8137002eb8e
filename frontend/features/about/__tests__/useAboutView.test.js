import { describe, expect, it, vi } from 'vitest'
import { aboutMenuItems, checkSummary } from '../aboutMenu.js'
import { useAboutView } from '../composables/useAboutView.js'

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

function setup({ inShell = true, repository = {}, copy = async () => true } = {}) {
  const notify = { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }
  const repo = {
    getContact: vi.fn(async () => ({ servicePhone: '400 800 1234', serviceEmail: 'help@quillo.test', serviceWeChat: 'quillo_cs', feedbackDisabled: false })),
    getPage: vi.fn(async (key) => ({ title: '', contentHtml: `<p>${key}</p>` })),
    checkUpdate: vi.fn(async () => ({ hasUpdate: false })),
    ...repository,
  }
  const openUrl = vi.fn(async () => true)
  const about = useAboutView({
    repository: repo,
    inShell: () => inShell,
    readVersion: async () => '1.2.0',
    platform: () => (inShell ? 'windows' : 'web'),
    channel: 'v2',
    notify,
    openUrl,
    copy,
  })
  return { about, notify, repo, openUrl }
}

describe('about menu', () => {
  it.each([
    [
      true,
      false,
      [
        'update',
        'user_agreement',
        'member_service_agreement',
        'privacy_policy',
        'disclaimer',
        'info_collect_list',
        'info_share_list',
        'contact',
        'feedback',
        'cancel',
      ],
    ],
    [
      false,
      false,
      ['user_agreement', 'member_service_agreement', 'privacy_policy', 'disclaimer', 'info_collect_list', 'info_share_list', 'contact', 'feedback', 'cancel'],
    ],
    [
      true,
      true,
      ['update', 'user_agreement', 'member_service_agreement', 'privacy_policy', 'disclaimer', 'info_collect_list', 'info_share_list', 'contact', 'cancel'],
    ],
  ])('in the shell %s, feedback closed %s', (inShell, feedbackDisabled, keys) => {
    expect(aboutMenuItems({ inShell, feedbackDisabled }).map((item) => item.key)).toEqual(keys)
  })

  it.each([
    [{ result: null, error: null }, '点击右侧按钮可从业务端检查桌面端新版本。'],
    [{ result: { hasUpdate: false }, error: null }, '当前已经是最新版本。'],
    [{ result: { hasUpdate: true, latestVersion: '1.3.0', latestBuild: '' }, error: null }, '检测到新版本 1.3.0。'],
    [{ result: { hasUpdate: true, latestVersion: '1.3.0', latestBuild: '88' }, error: null }, '检测到新版本 1.3.0(88)。'],
    [{ result: null, error: '' }, '检查更新失败。'],
    [{ result: null, error: '网络异常' }, '网络异常'],
  ])('summary of %j', (check, text) => {
    expect(checkSummary(check)).toBe(text)
  })
})

describe('useAboutView', () => {
  it('opens on the update item in the shell and on the first page outside it', async () => {
    const inside = setup()
    await inside.about.mount()
    await flush()
    expect(inside.about.selected.value).toBe('update')
    expect(inside.about.version.value).toBe('1.2.0')

    const outside = setup({ inShell: false })
    await outside.about.mount()
    outside.about.select('update')
    await flush()
    expect(outside.about.selected.value).toBe('user_agreement')
    expect(outside.repo.getPage).toHaveBeenCalledWith('user_agreement', '')
  })

  it('fetches each page once per view, and again only on retry after a failure', async () => {
    let fail = true
    const { about, repo } = setup({
      repository: {
        getPage: vi.fn(async (key) => {
          if (key === 'disclaimer' && fail) throw new Error('')
          return { title: '隐私', contentHtml: '<p>x</p>' }
        }),
      },
    })
    about.select('privacy_policy')
    about.select('privacy_policy')
    await flush()
    about.select('contact')
    about.select('privacy_policy')
    expect(repo.getPage.mock.calls.filter(([key]) => key === 'privacy_policy')).toEqual([['privacy_policy', 'windows']])
    expect(about.pages.privacy_policy).toMatchObject({ status: 'ready', title: '隐私' })

    about.select('disclaimer')
    await flush()
    expect(about.pages.disclaimer).toMatchObject({ status: 'error', error: '获取页面失败' })
    fail = false
    await about.loadPage('disclaimer', { retry: true })
    expect(about.pages.disclaimer.status).toBe('ready')
  })

  it('treats an empty page as an error', async () => {
    const { about } = setup({ repository: { getPage: async () => ({ title: 't', contentHtml: '' }) } })
    await about.loadPage('user_agreement')
    expect(about.pages.user_agreement).toMatchObject({ status: 'error', error: '页面内容为空' })
  })

  it('checks by hand with the platform, the version and the channel, and reports the outcome', async () => {
    const { about, notify, repo } = setup()
    await about.mount()
    await flush()
    await about.manualCheck()
    expect(repo.checkUpdate).toHaveBeenCalledWith('windows', '1.2.0', undefined, 'v2')
    expect(notify.info).toHaveBeenCalledWith('已是最新版本')
    expect(checkSummary(about.check)).toBe('当前已经是最新版本。')

    repo.checkUpdate.mockRejectedValueOnce(new Error(''))
    await about.manualCheck()
    expect(notify.warning).toHaveBeenCalledWith('检查更新失败')
    expect(checkSummary(about.check)).toBe('检查更新失败。')
  })

  it('opens the cancellation dialog without leaving the current item', async () => {
    const { about } = setup()
    about.select('contact')
    about.select('cancel')
    expect(about.cancelOpen.value).toBe(true)
    expect(about.selected.value).toBe('contact')
  })

  it('opens the phone and mail through the external opener and reports copies', async () => {
    const { about, notify, openUrl } = setup({ copy: vi.fn(async () => false) })
    await about.mount()
    await flush()
    await about.callService()
    await about.mailService()
    expect(openUrl.mock.calls).toEqual([['tel:4008001234'], ['mailto:help@quillo.test']])
    await about.copyValue('quillo_cs', '微信号')
    expect(notify.warning).toHaveBeenCalledWith('复制微信号失败')
    openUrl.mockResolvedValueOnce(false)
    await about.openHelpCenter()
    expect(notify.warning).toHaveBeenCalledWith('无法打开帮助中心，请稍后重试')
  })
})
