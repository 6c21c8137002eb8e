import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { settle } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import BanDetailDialog from '../components/BanDetailDialog.vue'
import ReportDialog from '../components/ReportDialog.vue'
import ReportsOverlay from '../components/ReportsOverlay.vue'
import { banDetailSlot, closeBanDetail, openBanDetail, openReportDialog } from '../moderation.js'
import { banDetailFromExtra } from '../reportTexts.js'

const fakes = vi.hoisted(() => ({ repository: null }))
vi.mock('../reportRepository.js', async (original) => ({
  ...(await original()),
  reportRepository: new Proxy({}, { get: (_, name) => fakes.repository[name] }),
}))

const query = (id) => document.querySelector(`[data-testid="${id}"]`)
// Closed layers leave through their fade.
const gone = (selector) => vi.waitFor(() => expect(document.querySelector(selector)).toBeNull())
const escape = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))

afterEach(() => {
  unmountAll()
  closeBanDetail()
})

describe('the report dialog over the main window', () => {
  it('opens on its event with the scene’s reasons and the preset target, and asks before leaving an edited form', async () => {
    fakes.repository = {
      reasons: vi.fn(async () => [
        { code: 'ABUSE', name: '辱骂骚扰', description: '恶意骚扰', contentRequired: false, evidenceMaxCount: 3, contentMaxLength: 200, submitTip: '' },
      ]),
      resolveTarget: vi.fn(async () => ({ publicUserId: '2', username: 'demo2', nickname: '演示大神', avatarUrl: '' })),
    }
    const sheets = []
    const onSheet = (event) => sheets.push(event.detail)
    window.addEventListener('zq:open-detail-sheet', onSheet)
    mount(ReportDialog)
    openReportDialog({ sceneType: 'CHAT', targetPublicUserId: '2' })
    await nextTick()
    expect(query('report-loading').textContent).toContain('正在加载举报配置')
    await settle()
    expect(fakes.repository.reasons).toHaveBeenCalledWith('CHAT')
    expect(query('report-target').textContent).toContain('@demo2')
    expect(query('report-target-input')).toBeNull()
    expect(query('report-shot-add').textContent).toBe('0/9')

    query('report-reason-ABUSE').click()
    await nextTick()
    expect(query('report-shot-add').textContent).toBe('0/3')
    expect(document.querySelector('.report-counter').textContent).toBe('0/200')
    document.querySelector('.report-mask').click()
    await nextTick()
    expect(query('report-dialog')).not.toBeNull()

    query('report-my-reports').click()
    await nextTick()
    expect(document.querySelector('.danger-confirm-card .dialog-card-title').textContent).toBe('查看我的举报')
    escape()
    await gone('.danger-confirm-card .dialog-card-title')
    expect(query('report-dialog')).not.toBeNull()
    query('report-my-reports').click()
    await nextTick()
    document.querySelector('.danger-confirm-ok').click()
    await gone('[data-testid="report-dialog"]')
    expect(sheets).toEqual([{ kind: 'myReports' }])
    window.removeEventListener('zq:open-detail-sheet', onSheet)
  })
})

describe('the ban detail dialog', () => {
  it('shows the shared detail with its times read as UTC+08:00, and closes on Escape', async () => {
    mount(BanDetailDialog)
    openBanDetail(banDetailFromExtra({ scope: 'ACCOUNT', reason: '引导线下交易', startTime: '2026-12-01 10:30:00', duration: 'forever' }))
    await nextTick()
    const start = new Date(Date.parse('2026-12-01T10:30:00+08:00'))
    const two = (n) => String(n).padStart(2, '0')
    expect(query('ban-detail-title').textContent).toBe('账号封禁')
    expect(query('ban-detail-status').textContent).toBe('永久限制（不会自动解除）')
    expect(query('ban-detail-restricted').textContent).toBe('登录、大神主页展示、接单')
    expect(query('ban-detail-start').textContent).toBe(
      `${start.getFullYear()}-${two(start.getMonth() + 1)}-${two(start.getDate())} ${two(start.getHours())}:${two(start.getMinutes())}`,
    )
    expect(query('ban-detail-duration').textContent).toBe('永久（不会自动解除）')
    escape()
    await gone('[data-testid="ban-detail"]')
  })
})

describe('the reports layer of the main window', () => {
  it('shows its dialogs in the workspace only and forgets a ban detail when the workspace goes', async () => {
    fakes.repository = { reasons: vi.fn(async () => []), resolveTarget: vi.fn(async () => null) }
    const { state } = mount(ReportsOverlay, { root: { view: 'home', switching: false } })
    openReportDialog({ sceneType: 'CHAT', targetPublicUserId: '2' })
    openBanDetail(banDetailFromExtra({ scope: 'ACCOUNT', reason: '引导线下交易', startTime: '2026-12-01 10:30:00', duration: 'forever' }))
    await settle()
    expect(query('report-dialog')).not.toBeNull()
    expect(query('ban-detail')).not.toBeNull()

    state.root = { view: 'login', switching: false }
    await gone('[data-testid="report-dialog"]')
    await gone('[data-testid="ban-detail"]')
    expect(banDetailSlot.value).toBeNull()

    // Back in the workspace nothing of the old session reopens.
    state.root = { view: 'home', switching: false }
    await settle()
    expect(query('report-dialog')).toBeNull()
    expect(query('ban-detail')).toBeNull()
  })
})
