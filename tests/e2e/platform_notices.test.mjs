// The conversation list's notice entries in Chromium against the stand-in: A's ORDER and
// HR business notices show tabs and "只看未读", a press marks one read and opens its
// target, three are deleted and the badges follow, a new notice arrives through the chat;
// B's like shows on A's "社区互动" entry and opening it marks it read and shows the moment;
// "全部已读" reads every business notice; the interaction notices' manage mode marks chosen
// ones read, then the rest.
// Screenshots go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshot, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const WINDOW = { ui_main_window_size_: JSON.stringify({ width: 1240, height: 800 }) }
const PANE = { include: '[data-testid="platform-notice-pane"]' }

const entryBadge = (page, entry) =>
  page
    .getByTestId(`system-entry-${entry}`)
    .locator('.conv-entry-badge')
    .textContent({ timeout: 500 })
    .catch(() => '')
const navBadge = (page) =>
  page
    .getByTestId('workspace-badge-chats')
    .textContent({ timeout: 500 })
    .catch(() => '')
const cards = (page) => page.getByTestId('platform-notice-card')
const toastSays = (page, text) => page.locator('.toast-message').filter({ hasText: text }).first().waitFor()
const fontScale = (page, scale) =>
  page.evaluate((fontScale) => {
    const spine = window.__quilloSpine
    spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), fontScale })
  }, scale)
// Whether the pane's header and cards fit its width.
const fitsWidth = (page, testId) =>
  page
    .getByTestId(testId)
    .evaluate((pane) => [pane, ...pane.querySelectorAll('header, li > button')].every((element) => element.scrollWidth <= element.clientWidth + 1))
const unreadOf = async (username) => (await standin.notices.list(username)).filter((notice) => !notice.read).length

let standin

describe('the notice entries in Chromium against the stand-in', { timeout: scaled(240_000) }, () => {
  let shells = []

  async function signedIn(username) {
    const { page } = await signedInShell(shells, { username, password: settings.demoPassword, store: WINDOW, chat: true })
    await page.getByTestId('workspace-nav-chats').click()
    return page
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('filters, opens and deletes business notices while the badges follow', async () => {
    // Besides the three seeded ones (two ORDER, one REPORT): HR matters and older orders.
    await standin.notices.add('demo', [
      {
        domain: 'HR',
        receiverRole: 'APPLICANT',
        bizType: 'APPLICATION_ASSIGNED',
        title: '已匹配入驻顾问',
        content: '你的入驻申请已进入专属服务阶段。',
        targetType: 'ONBOARDING_PROGRESS',
        minutesAgo: 20,
      },
      {
        domain: 'HR',
        bizType: 'CONTRACT_PENDING',
        title: '请上传合同副本',
        content: '入驻合同已生成，请尽快上传副本。',
        targetType: 'ONBOARDING_CONTRACT',
        actionRequired: true,
        minutesAgo: 10,
      },
      ...[1, 2, 3].map((n) => ({
        domain: 'ORDER',
        bizType: 'ORDER_FINISHED',
        bizNo: `G${n}·SO20260301000000${n}`,
        title: `订单已完成 ${n}`,
        content: `订单SO20260301000000${n}已完成结算。`,
        targetType: 'ORDER_DETAIL',
        targetId: `90${n}0`,
        read: true,
        minutesAgo: 200 + n,
      })),
    ])
    const a = await signedIn('demo')
    // Five unread: the seeded three and the two HR notices.
    await eventually(
      () => entryBadge(a, 'platform'),
      (text) => text === '5',
      'five unread on the entry',
    )
    await eventually(
      () => navBadge(a),
      (text) => text === '5',
      'five on the side navigation',
    )
    await a.getByTestId('system-entry-platform').click()
    await a.getByTestId('platform-notice-tab-HR').waitFor()
    await eventually(
      () => cards(a).count(),
      (count) => count === 8,
      'every notice listed',
    )
    assert.match(await a.getByTestId('platform-notice-subtitle').textContent(), /业务进度、待办与处理结果 · 5 条未读/)
    assert.equal(await cards(a).filter({ hasText: '订单已完成 1' }).getByTestId('platform-notice-number').textContent(), '单号 G1 · …000001')
    await readyForPicture(a, '[data-testid="platform-notice-pane"]')
    await screenshotThemes(a, 'platform-notices')
    await expectAccessible(a, 'platform notices', PANE)
    await fontScale(a, 1.3)
    await screenshot(a, 'platform-notices-scaled.png')
    assert.ok(await fitsWidth(a, 'platform-notice-pane'), 'the pane fits at font scale 1.3')
    await fontScale(a, 1)

    // The HR tab, then only its unread ones.
    await a.getByTestId('platform-notice-tab-HR').click()
    await eventually(
      () => cards(a).allTextContents(),
      (texts) => texts.length === 2 && texts.every((text) => text.includes('大神入驻')),
      'the HR notices',
    )
    await a.getByTestId('platform-notice-tab-ALL').click()
    await eventually(
      () => cards(a).count(),
      (count) => count === 8,
      'all again',
    )
    await a.getByTestId('platform-notice-unread-filter').click()
    await eventually(
      () => cards(a).count(),
      (count) => count === 5,
      'only the unread',
    )
    assert.equal((await a.getByTestId('platform-notice-unread-filter').textContent()).trim(), '显示全部')

    // A press marks the order notice read on the server and opens the order's sheet.
    const paid = cards(a).filter({ hasText: '订单已支付' })
    assert.match(await paid.textContent(), /查看订单/)
    await paid.click()
    await a.getByTestId('detail-sheet-host').waitFor()
    await eventually(
      () => unreadOf('demo'),
      (count) => count === 4,
      'the notice read on the server',
    )
    await eventually(
      () => entryBadge(a, 'platform'),
      (text) => text === '4',
      'one fewer on the entry',
    )
    await eventually(
      () => navBadge(a),
      (text) => text === '4',
      'one fewer on the side navigation',
    )
    await a.getByTestId('detail-sheet-close').click()
    await a.getByTestId('detail-sheet-host').waitFor({ state: 'detached' })

    // Three read order notices deleted.
    await a.getByTestId('platform-notice-unread-filter').click()
    await eventually(
      () => cards(a).count(),
      (count) => count === 8,
      'all again',
    )
    await a.getByTestId('platform-notice-manage').click()
    for (const n of [1, 2, 3])
      await cards(a)
        .filter({ hasText: `订单已完成 ${n}` })
        .click()
    assert.equal((await a.getByTestId('platform-notice-delete').textContent()).trim(), '删除(3)')
    await a.getByTestId('platform-notice-delete').click()
    const dialog = a.getByRole('alertdialog')
    assert.match(await dialog.textContent(), /确定删除已选择的3条通知？删除后不可恢复。/)
    await dialog.getByRole('button', { name: '删除', exact: true }).click()
    await toastSays(a, '已删除3条通知')
    await eventually(
      () => cards(a).count(),
      (count) => count === 5,
      'three fewer listed',
    )
    assert.equal((await standin.notices.list('demo')).length, 5)
    await a.getByTestId('platform-notice-manage').waitFor()

    // A new one arrives as a chat notice from the notice sender: the list and badges follow.
    await standin.notices.add('demo', [
      { domain: 'REPORT', bizType: 'PENALTY', title: '违规处理通知', content: '你的账号因违规被限制发言。', targetType: 'BAN_DETAIL' },
    ])
    await eventually(
      () => cards(a).first().textContent(),
      (text) => text.includes('违规处理通知'),
      'the new notice on top',
    )
    await eventually(
      () => entryBadge(a, 'platform'),
      (text) => text === '5',
      'the new one on the entry',
    )
    await eventually(
      () => navBadge(a),
      (text) => text === '5',
      'the new one on the side navigation',
    )
  })

  it("shows B's like on A's interaction entry; opening it marks it read and shows the moment", async () => {
    const { ids } = await standin.community.seed([{ username: 'demo', gameId: '2', content: '今晚五排上分，有没有一起的' }])
    const [a, b] = [await signedIn('demo'), await signedIn('demo2')]
    await b.getByTestId('workspace-nav-community').click()
    const liked = b.locator(`[data-testid="community-post-card"][data-moment-id="${ids[0]}"]`)
    await liked.getByTestId('community-like').click()
    await liked.locator('[data-testid="community-like"][aria-pressed="true"]').waitFor()

    // A's number is read again on a change of section.
    await a.getByTestId('workspace-nav-community').click()
    await a.getByTestId('workspace-nav-chats').click()
    await eventually(
      () => entryBadge(a, 'community'),
      (text) => text === '1',
      'one interaction on the entry',
    )
    await eventually(
      () => navBadge(a),
      (text) => text === '4',
      'the seeded three notices and the like on the side navigation',
    )
    await a.getByTestId('system-entry-community').click()
    const card = a.getByTestId('community-notice-card')
    await card.getByTestId('community-notice-unread').waitFor()
    assert.match(await card.textContent(), /demo2|赞了你的动态/)
    assert.equal((await a.getByTestId('community-notice-subtitle').textContent()).trim(), '1 条未读')
    await readyForPicture(a, '[data-testid="community-notice-pane"]')
    await screenshotThemes(a, 'community-notices')
    await expectAccessible(a, 'community notices', { include: '[data-testid="community-notice-pane"]' })
    await fontScale(a, 1.3)
    await screenshot(a, 'community-notices-scaled.png')
    assert.ok(await fitsWidth(a, 'community-notice-pane'), 'the pane fits at font scale 1.3')
    await fontScale(a, 1)

    await card.click()
    await a.getByTestId('moment-detail').waitFor()
    await eventually(
      () => a.getByTestId('moment-detail').textContent(),
      (text) => text.includes('今晚五排上分'),
      'the moment',
    )
    await eventually(
      () => entryBadge(a, 'community'),
      (text) => text === '',
      'the entry read',
    )
    await eventually(
      () => navBadge(a),
      (text) => text === '3',
      'the side navigation without the like',
    )
  })

  it('marks every business notice read at once', async () => {
    const a = await signedIn('demo')
    await eventually(
      () => entryBadge(a, 'platform'),
      (text) => text === '3',
      'the seeded three unread',
    )
    await a.getByTestId('system-entry-platform').click()
    await eventually(
      () => cards(a).count(),
      (count) => count === 3,
      'the seeded notices listed',
    )
    await a.getByTestId('platform-notice-read-all').click()
    await eventually(
      () => unreadOf('demo'),
      (count) => count === 0,
      'every notice read on the server',
    )
    await eventually(
      () => a.getByTestId('platform-notice-subtitle').textContent(),
      (text) => text.trim() === '业务进度、待办与处理结果 · 全部已读',
      'the subtitle',
    )
    assert.equal(await a.getByTestId('platform-notice-unread').count(), 0)
    assert.ok(await a.getByTestId('platform-notice-read-all').isDisabled())
    await eventually(
      () => entryBadge(a, 'platform'),
      (text) => text === '',
      'the entry read',
    )
    await eventually(
      () => navBadge(a),
      (text) => text === '',
      'the side navigation read',
    )
  })

  it('marks chosen interaction notices read in manage mode, then the rest with 全选未读', async () => {
    const { ids } = await standin.community.seed([
      { username: 'demo', gameId: '2', content: '第一条：周末开黑' },
      { username: 'demo', gameId: '2', content: '第二条：求带上分' },
      { username: 'demo', gameId: '1', content: '第三条：新皮肤到手' },
    ])
    const [a, b] = [await signedIn('demo'), await signedIn('demo2')]
    // B likes all three through its own client's requests.
    await b.evaluate(async (momentIds) => {
      for (const id of momentIds) await window.__quilloApi.http.post(`/app/community/${id}/like`, {})
    }, ids)
    await a.getByTestId('workspace-nav-community').click()
    await a.getByTestId('workspace-nav-chats').click()
    await eventually(
      () => entryBadge(a, 'community'),
      (text) => text === '3',
      'three interactions on the entry',
    )
    await a.getByTestId('system-entry-community').click()
    const unread = a.getByTestId('community-notice-unread')
    await eventually(
      () => unread.count(),
      (count) => count === 3,
      'three unread cards',
    )

    // One chosen and marked read.
    await a.getByTestId('community-notice-manage').click()
    assert.equal(await unread.count(), 0, 'manage mode shows check marks, not dots')
    await a.getByTestId('community-notice-card').first().click()
    assert.equal((await a.getByTestId('community-notice-mark-read').textContent()).trim(), '标记已读(1)')
    await readyForPicture(a, '[data-testid="community-notice-pane"]')
    await screenshotThemes(a, 'community-notices-manage')
    await expectAccessible(a, 'community notices, manage mode', { include: '[data-testid="community-notice-pane"]' })
    await a.getByTestId('community-notice-mark-read').click()
    await toastSays(a, '已标记 1 条为已读')
    await a.getByTestId('community-notice-manage').waitFor()
    await eventually(
      () => unread.count(),
      (count) => count === 2,
      'two left unread',
    )
    assert.equal((await a.getByTestId('community-notice-subtitle').textContent()).trim(), '2 条未读')
    await eventually(
      () => entryBadge(a, 'community'),
      (text) => text === '2',
      'two on the entry',
    )

    // The rest at once; 全选未读 turns into 取消全选 while all are chosen.
    await a.getByTestId('community-notice-manage').click()
    await a.getByTestId('community-notice-select-all').click()
    assert.equal((await a.getByTestId('community-notice-select-all').textContent()).trim(), '取消全选')
    assert.equal((await a.getByTestId('community-notice-mark-read').textContent()).trim(), '标记已读(2)')
    await a.getByTestId('community-notice-mark-read').click()
    await toastSays(a, '已标记 2 条为已读')
    await eventually(
      () => a.getByTestId('community-notice-subtitle').textContent(),
      (text) => text.trim() === '谁赞了、评论了你的动态',
      'nothing unread',
    )
    assert.equal(await a.getByTestId('community-notice-manage').count(), 0, 'nothing left to manage')
    await eventually(
      () => entryBadge(a, 'community'),
      (text) => text === '',
      'the entry read',
    )
  })
})
