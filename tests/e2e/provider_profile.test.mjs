// The provider profile and ranking sheets in Chromium against the stand-in: a coaching-only
// provider opens on "练", favouriting persists at the stand-in, a report from the profile is
// filed against that provider, favouriting and reporting oneself are refused, the ranking
// stands its first three on a podium (kept, stilled, under reduced motion) and opens a
// provider, and a card shared by the buyer opens the profile at a second client. Screenshots
// go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const openSheet = (page, detail) => page.evaluate((detail) => window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail })), detail)
const selectedTab = (page) => page.locator('[data-testid="provider-tabs"] [aria-selected="true"]').textContent()

function picture(width, height) {
  const rgb = Buffer.alloc(width * height * 3, 200)
  return encodePng(width, height, rgb)
}

describe('the provider profile and ranking in Chromium against the stand-in', { timeout: scaled(200_000) }, () => {
  let standin
  let shells = []
  let accounts
  const account = (username) => accounts.find((entry) => entry.username === username)

  // Signed in, with the workspace listening for its window events.
  async function signedIn(username, options = {}) {
    const client = await signedInShell(shells, { username, password: settings.demoPassword, ...options })
    await client.page.getByTestId('workspace-section-masters').waitFor()
    return client
  }

  async function profileOf(page, username) {
    await openSheet(page, { kind: 'provider', publicUserId: String(account(username).id) })
    await page.getByTestId('provider-stats').waitFor()
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(async () => {
    await standin.reset()
    ;({ accounts } = await standin.state())
  })
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('opens a coaching-only provider on "练", keeps a favourite at the stand-in and files a report on the provider', async () => {
    const { page } = await signedIn('demo')
    const providerId = String(account('provider').id)
    await profileOf(page, 'provider')
    assert.equal((await selectedTab(page)).trim(), '练')
    assert.equal(await page.getByTestId('detail-sheet-title').textContent(), '金牌大神阿杰')
    // The counted figures end on the record's values.
    await eventually(
      () => page.getByTestId('provider-stats').textContent(),
      (text) => text.includes('326') && text.includes('98%'),
      'the counted figures',
    )
    await readyForPicture(page, '[data-testid="provider-profile"]')
    await screenshotThemes(page, 'provider-profile')
    await expectAccessible(page, 'provider profile')

    await page.getByTestId('provider-favorite').click()
    await expectToast(page, 'success', '已收藏')
    assert.deepEqual(await standin.market.favorites('demo'), [providerId])
    await page.getByTestId('provider-favorite').click()
    await eventually(
      () => standin.market.favorites('demo'),
      (ids) => ids.length === 0,
      'the favourite removed at the stand-in',
    )

    await page.getByTestId('provider-report').click()
    const dialog = page.getByTestId('report-dialog')
    await dialog.waitFor()
    await dialog.locator('.report-reason', { hasText: '引导线下交易' }).click()
    await page.getByTestId('report-content').fill('主页引导加微信私下交易')
    await page.getByTestId('report-shot-file').setInputFiles([{ name: 'shot.png', mimeType: 'image/png', buffer: picture(120, 80) }])
    await page.waitForFunction(() => document.querySelector('[data-testid="report-shot"]')?.classList.contains('done'))
    await page.getByTestId('report-submit').click()
    await page.getByTestId('report-done').waitFor()
    const report = await standin.reports.last()
    assert.equal(report.reporter, 'demo')
    assert.equal(report.targetUsername, 'provider')
    assert.equal(report.sceneType, 'PROVIDER_DETAIL')
    // The filed report waits in "我的举报".
    await page.getByTestId('report-done-my-reports').click()
    const row = page.locator(`[data-testid="my-report-row"][data-report-id="${report.id}"]`)
    await row.waitFor()
    assert.equal((await row.getByTestId('my-report-status').textContent()).trim(), '待审核')
    assert.match(await row.textContent(), /引导线下交易.*· provider/s)
  })

  it('refuses favouriting and reporting oneself on the own profile', async () => {
    const { page } = await signedIn('provider')
    await profileOf(page, 'provider')
    // Offered, and refused with the reason.
    await page.getByTestId('provider-favorite').click()
    await expectToast(page, 'warning', '不能收藏自己')
    assert.equal((await page.getByTestId('provider-favorite').textContent()).trim(), '收藏')
    await page.getByTestId('provider-report').click()
    await expectToast(page, 'warning', '不能举报自己')
    assert.equal(await page.getByTestId('report-dialog').count(), 0)
  })

  it('stands the first three on a podium and opens a provider from a row', async () => {
    const { page } = await signedIn('demo')
    await page.emulateMedia({ reducedMotion: 'no-preference' })
    await openSheet(page, { kind: 'providerRank' })
    await page.getByTestId('rank-podium').waitFor()
    assert.equal(await page.getByTestId('detail-sheet-title').textContent(), '大神排行榜')
    assert.ok((await page.getByTestId('rank-row').count()) > 0)
    await readyForPicture(page, '[data-testid="provider-rank-view"]')
    await screenshotThemes(page, 'provider-rank')
    await expectAccessible(page, 'provider ranking')

    await page.locator('[data-testid="rank-period"] [data-tab="month"]').click()
    await page.getByTestId('rank-podium').waitFor()
    const name = (await page.locator('.podium-name').nth(1).textContent()).trim()
    await page.locator('.podium-who').nth(1).click()
    await page.getByTestId('provider-stats').waitFor()
    assert.equal(await page.getByTestId('detail-sheet-title').textContent(), name)
    // Back on the ranking, it loads again.
    await page.getByTestId('detail-sheet-back').click()
    await page.getByTestId('rank-podium').waitFor()
    // Reduced motion stills the podium and keeps it.
    await page.emulateMedia({ reducedMotion: 'reduce' })
    await page.locator('[data-testid="rank-period"] [data-tab="week"]').click()
    await page.getByTestId('rank-podium').waitFor()
    assert.equal(await page.locator('.podium-name').count(), 3)
  })

  it('shares a provider card to a second client, who opens the profile from it', async () => {
    const demo = account('demo')
    const demo2 = account('demo2')
    // A conversation between the two, so the buyer finds it among the recent ones.
    await standin.chat.inject(demo2.imUserId, { conversationType: 'C2C', to: demo.imUserId, type: 'TIMTextElem', payload: { text: '有好的大神推荐吗' } })
    const [buyer, friend] = await Promise.all([signedIn('demo', { chat: true }), signedIn('demo2', { chat: true })])

    await profileOf(buyer.page, 'provider')
    await buyer.page.getByTestId('provider-share').click()
    await buyer.page.getByTestId('forward-dialog').waitFor()
    await buyer.page.getByTestId(`forward-target-C2C${demo2.imUserId}`).click()
    await buyer.page.getByTestId('forward-confirm').click()
    await expectToast(buyer.page, 'success', '已分享大神卡')

    await friend.page.evaluate((userID) => window.dispatchEvent(new CustomEvent('zq:open-c2c', { detail: { userID } })), demo.imUserId)
    const card = friend.page.getByTestId('bubble-user-card').filter({ hasText: '大神卡' })
    await card.waitFor({ timeout: scaled(15_000) })
    await card.click()
    await friend.page.getByTestId('provider-stats').waitFor()
    assert.equal(await friend.page.getByTestId('detail-sheet-title').textContent(), '金牌大神阿杰')
  })
})
