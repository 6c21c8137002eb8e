// The "me" section's own account pages in Chromium against the stand-in: the level page's
// check-in and a cover change that shows at once; the referrer's figures and invitees
// seeded by the admin, an invitee's row opening their profile card (or saying nobody has the
// name), and the poster saved where the save dialog points as a 900 x 1254
// PNG. Binding an outside order is in order_workbench.test.mjs, on the order the staff
// recorded. Screenshots go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, darkTheme, noSpillAtLargeFont, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

// A toast of that kind and text (an earlier one may still show).
const toastSays = (page, kind, text) => page.locator(`.toast-item.${kind} .toast-message`).filter({ hasText: text }).first().waitFor()

describe('level, decoration and referral in Chromium', { timeout: scaled(200_000) }, () => {
  let standin
  let shells = []
  let downloads

  async function signedIn(username) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword })
    await page.getByTestId('me-rail').waitFor()
    return { shell, page }
  }

  async function openEntry(page, key) {
    await page.getByTestId(`me-rail-${key}`).click()
    await page.locator(`[data-testid="me-pane"][data-entry="${key}"]`).waitFor()
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    downloads = await mkdtemp(join(tmpdir(), 'quillo-me-growth-'))
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(async () => {
    await closeStandin(standin)
    await rm(downloads, { recursive: true, force: true })
  })

  it('checks in once and a cover change shows at once and stays', async () => {
    const { page } = await signedIn('demo')
    await openEntry(page, 'growth')
    const button = page.getByTestId('growth-checkin-button')
    await eventually(
      () => button.textContent(),
      (text) => text.trim() === '签到 +5',
      'the check-in button',
    )
    assert.equal((await page.getByTestId('growth-streak').textContent()).trim(), '已连续 2 天')
    assert.match(await page.getByTestId('growth-progress').textContent(), /距 Lv\.2 新秀\s*还差 90/)
    await readyForPicture(page)
    await expectAccessible(page, 'level page')
    await darkTheme(page)
    await expectAccessible(page, 'level page, dark')
    await darkTheme(page, false)
    await screenshotThemes(page, 'me-growth')
    await noSpillAtLargeFont(page, '[data-testid="me-page-growth"]')

    await button.click()
    await toastSays(page, 'success', '签到成功，成长值 +5')
    await eventually(
      () => button.textContent(),
      (text) => text.trim() === '已签到',
      'the button after the check-in',
    )
    assert.equal(await button.isDisabled(), true)
    assert.equal((await page.getByTestId('growth-streak').textContent()).trim(), '已连续 3 天')
    assert.equal(await page.locator('.gr-day.today.done').count(), 1)
    // "去完成" only explains.
    await page.getByTestId('growth-task-post_moment').getByRole('button', { name: '去完成' }).click()
    await toastSays(page, 'info', '请前往社区发布动态，完成后成长值自动计入')

    await openEntry(page, 'decor')
    await page.getByTestId('decor-item-avatar-0').waitFor()
    await page.getByTestId('decor-tab-profileCard').click()
    const second = page.getByTestId('decor-item-profileCard-1')
    await second.hover()
    assert.equal((await page.getByTestId('decor-caption').textContent()).trim(), '悬停预览中，点击即可使用')
    await page.mouse.move(0, 0)
    await readyForPicture(page)
    await expectAccessible(page, 'decoration page')
    await darkTheme(page)
    await expectAccessible(page, 'decoration page, dark')
    await darkTheme(page, false)
    await noSpillAtLargeFont(page, '[data-testid="me-page-decor"]')

    // The covers come sorted: the second listed is the stand-in's first ("pc1").
    await second.click()
    await toastSays(page, 'success', '资料卡封面已更新')
    await second.getByText('使用中').waitFor()
    const cover = await page.getByTestId('decor-preview-cover').getAttribute('data-cover')
    assert.match(cover, /\/decor\/covers\/pc1\.png$/)
    const stored = await page.evaluate(async () => (await window.__quilloApi.http.get('/app/user/getInfo')).data.data.profileCardCover)
    assert.equal(stored, cover)
    await page.mouse.move(0, 0)
    await readyForPicture(page)
    await screenshotThemes(page, 'me-decor')
  })

  it('counts a post and a like of today in the daily tasks', async () => {
    const { page } = await signedIn('demo')
    // A post and a like of someone else's moment, as the community pages send them.
    const posted = await page.evaluate(() =>
      window.__quilloApi.http
        .post('/app/community', { momentsType: 'TEXT', content: '今天的第一条', gameId: '1', mediaKind: '0' })
        .then((answer) => answer.data),
    )
    assert.equal(posted.code, 200, posted.msg)
    const { ids } = await standin.community.seed([{ username: 'demo2', gameId: '1', content: '一起开黑' }])
    const liked = await page.evaluate((id) => window.__quilloApi.http.post(`/app/community/${id}/like`, {}).then((answer) => answer.data), String(ids[0]))
    assert.equal(liked.code, 200, liked.msg)

    await openEntry(page, 'growth')
    const line = (code) => page.getByTestId(`growth-task-${code}`).textContent()
    await eventually(
      () => line('post_moment'),
      (text) => text.includes('今日 1/3'),
      'the post task',
    )
    assert.match(await line('like_moment'), /今日 1\/5/)
  })

  it("shows the referrer the reward of an invitee's settled order, in yuan to the cent", async () => {
    await standin.workbench.setReferrer('demo', 'provider')
    const order = await standin.orders.create({
      buyer: 'demo',
      provider: 'provider',
      status: 'SUBMITTED',
      gameId: '1',
      serviceType: 'COMPANION',
      totalCents: 1999,
      paidOutside: true,
    })
    const { page } = await signedIn('provider')
    await eventually(async () => (await page.getByTestId('me-rail-referral').count()) > 0, Boolean, 'the referral entry')
    await openEntry(page, 'referral')
    const figure = async (key) => (await page.getByTestId(`referral-figure-${key}`).locator('strong').textContent()).trim()
    const row = page.getByTestId('referral-row-demo')
    await row.waitFor()
    assert.deepEqual([await figure('total'), await figure('invited')], ['¥0.00', '1'])
    assert.match(await row.textContent(), /暂未下单/)

    // Past the auto-confirm the order settles: 7 % of ¥19.99 is 139 cents, rounded down.
    await standin.shiftClock(73 * 3600 * 1000)
    assert.equal((await standin.orders.get(order.id)).status, 'REVIEW')
    await page.getByTestId('referral-refresh').click()
    await eventually(
      () => figure('total'),
      (text) => text === '¥1.39',
      'the total after the settlement',
    )
    await row.getByText('+¥1.39').waitFor()
    assert.match(await row.textContent(), /已下单 1 次/)
  })

  it('shows the referrer the invitees the admin seeded and saves the poster as a 900 x 1254 PNG', async () => {
    await standin.referral.addInvitees(
      'provider',
      [
        { username: 'demo', daysAgo: 2, orderCount: 3, contributedCents: 1288, userLevel: 12 },
        { username: '8008008', nickname: '靓号好友', premiumId: '8008008', premiumLevel: 'S', vip: true, daysAgo: 5, userLevel: 45 },
      ],
      25,
    )
    const { shell, page } = await signedIn('provider')
    await eventually(async () => (await page.getByTestId('me-rail-referral').count()) > 0, Boolean, 'the referral entry')
    await openEntry(page, 'referral')
    await page.getByTestId('referral-qr').waitFor()
    assert.equal((await page.getByTestId('referral-figure-invited').locator('strong').textContent()).trim(), '27')
    assert.equal((await page.getByTestId('referral-figure-month').locator('strong').textContent()).trim(), '¥12.88')
    assert.match(await page.getByTestId('referral-rules').textContent(), /永久抽成销售额 7%/)
    await page.getByTestId('referral-row-demo').getByText('Lv.12 · 熟手').waitFor()
    const list = page.getByTestId('referral-list')
    assert.equal(await list.locator('.rf-row').count(), 20)
    await list.evaluate((element) => element.scrollTo(0, element.scrollHeight))
    await eventually(
      () => list.locator('.rf-row').count(),
      (count) => count === 27,
      'the second page of invitees',
    )
    await list.getByText('没有更多了').waitFor()
    await list.evaluate((element) => element.scrollTo(0, 0))
    await readyForPicture(page)
    await expectAccessible(page, 'referral page')
    await darkTheme(page)
    await expectAccessible(page, 'referral page, dark')
    await darkTheme(page, false)
    await screenshotThemes(page, 'me-referral')
    await noSpillAtLargeFont(page, '[data-testid="me-page-referral"]')

    await page.getByTestId('referral-poster').click()
    const dialog = page.getByTestId('referral-poster-dialog')
    await dialog.getByTestId('referral-poster-image').waitFor()
    await readyForPicture(page, '[data-testid="referral-poster-dialog"]')
    await expectAccessible(page, 'referral poster', { include: '[data-testid="referral-poster-dialog"]' })
    await screenshotThemes(page, 'me-referral-poster')

    const since = shell.messages.length
    await dialog.getByTestId('referral-poster-save').click()
    const target = join(downloads, 'poster.png')
    const asked = await shell.answerDialog(target, { since })
    assert.equal(asked.type, 'save')
    await toastSays(page, 'success', '海报已保存')
    const saved = await readFile(target)
    assert.equal(saved.subarray(1, 4).toString('latin1'), 'PNG')
    assert.deepEqual([saved.readUInt32BE(16), saved.readUInt32BE(20)], [900, 1254])
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'detached' })
  })

  it("opens an invitee's profile card from their row, and says when nobody has the name", async () => {
    await standin.referral.addInvitees('provider', [
      { username: 'demo', daysAgo: 2, orderCount: 1, userLevel: 3 },
      { username: 'gone_friend', nickname: '已注销好友', daysAgo: 9, userLevel: 1 },
    ])
    const { page } = await signedIn('provider')
    await eventually(async () => (await page.getByTestId('me-rail-referral').count()) > 0, Boolean, 'the referral entry')
    await openEntry(page, 'referral')
    const card = page.getByTestId('friend-profile-card')
    await page.getByTestId('referral-row-gone_friend').click()
    await toastSays(page, 'warning', '没有找到该用户')
    assert.equal(await card.count(), 0)
    await page.getByTestId('referral-row-demo').click()
    await card.waitFor()
    await eventually(
      () => card.getByTestId('friend-profile-id').textContent(),
      (text) => text.includes('demo'),
      "the invitee's id on the card",
    )
  })
})
