// The badge centre in Chromium against the stand-in, with a provider and a buyer: the
// provider applies for a badge with a form and evidence, the admin approves it, three
// badges are worn and the fourth is refused by the server; an "avatar" picture cropped,
// approved and chosen as the cover in the page editor shows "头像本人" on the buyer's market
// card and profile; the overview's badge wall opens the centre on a badge or whole.
// Screenshots, light and dark, go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible } from './accessibility.mjs'
import { scaled } from './harness.mjs'
import { closeStandin, expectToast, openDeskPage, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

function picture(name, shade) {
  const rgb = Buffer.alloc(64 * 64 * 3, shade)
  return { name, mimeType: 'image/png', buffer: encodePng(64, 64, rgb) }
}

async function openCenter(page) {
  await openDeskPage(page, 'badges')
  await page.locator('[data-testid="badge-center"][data-loaded="true"]').waitFor({ timeout: scaled(10_000) })
}
const card = (page, code) => page.locator(`[data-testid="badge-card"][data-badge-code="${code}"]`)
const detail = (page) => page.getByTestId('badge-detail-dialog')

async function openDetail(page, code) {
  await card(page, code).click()
  await page.locator(`[data-testid="badge-detail-dialog"][data-badge-code="${code}"]`).waitFor()
}
// Waits for a quiet reload to show `label` on the card.
const cardReads = (page, code, label) =>
  page.waitForFunction(
    ([code, label]) => document.querySelector(`[data-testid="badge-card"][data-badge-code="${code}"] .badge-tone`)?.textContent.trim() === label,
    [code, label],
    { timeout: scaled(10_000) },
  )

describe('badges in Chromium against the stand-in', { timeout: scaled(180_000) }, () => {
  let standin
  let shells = []
  let coachId

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(async () => {
    await standin.reset()
    await standin.seed({ accounts: [{ username: 'coach', nickname: '青柠教练' }] })
    ;({
      publicUserIds: [coachId],
    } = await standin.market.addProviders([
      {
        username: 'coach',
        displayName: '青柠教练',
        shopName: '青柠的店',
        packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'], priceCents: 4800 }],
      },
    ]))
    await standin.workspace.setProvider('coach', true)
  })
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  const signedIn = async (username) => (await signedInShell(shells, { username, password: settings.demoPassword })).page

  it('applies with evidence, is approved, wears three and is refused a fourth', async () => {
    for (const code of ['gold', 'night', 'platform']) await standin.badges.grant('coach', code)
    const page = await signedIn('coach')
    await openCenter(page)
    assert.equal((await page.getByTestId('badge-center-lit').textContent()).trim(), '3/8')
    await readyForPicture(page, '[data-testid="badge-center"]')
    await expectAccessible(page, 'badge centre')
    await screenshotThemes(page, 'badges-center')

    // The coaching badge: a game, the rank that game offers, one picture.
    await openDetail(page, 'rank')
    assert.equal((await detail(page).getByTestId('badge-detail-label').textContent()).trim(), '可申请')
    await readyForPicture(page, '[data-testid="badge-detail-dialog"]')
    await expectAccessible(page, 'badge detail')
    await screenshotThemes(page, 'badges-detail')
    await detail(page).getByTestId('badge-detail-action').click()
    const apply = page.getByTestId('badge-apply-dialog')
    await apply.waitFor()
    assert.equal((await apply.locator('[data-field="rank"] .badge-muted').textContent()).trim(), '请先选择游戏')
    await apply.locator('[data-field="gameId"] [data-value="1"]').click()
    await apply.locator('[data-field="rank"] [data-value="king"]').click()
    await apply.locator('[data-field="note"] textarea').fill('本赛季最高 2100 分')
    await page.getByTestId('badge-evidence-input').setInputFiles(picture('rank.png', 120))
    await page.locator('[data-testid="badge-evidence-tile"][data-status="done"]').waitFor({ timeout: scaled(10_000) })
    await readyForPicture(page, '[data-testid="badge-apply-dialog"]')
    await expectAccessible(page, 'badge apply')
    await screenshotThemes(page, 'badges-apply')
    await page.getByTestId('badge-apply-submit').click()
    await expectToast(page, 'success', '申请已提交，请耐心等待审核')
    await apply.waitFor({ state: 'detached' })
    await detail(page).waitFor({ state: 'detached' })
    await cardReads(page, 'rank', '审核中')

    const [application] = await standin.badges.applications('coach')
    assert.deepEqual(
      { gameId: application.gameId, formData: application.formData, evidence: application.evidenceOssIds.length },
      {
        gameId: '1',
        formData: { rank: 'king', note: '本赛季最高 2100 分' },
        evidence: 1,
      },
    )
    await standin.badges.approve(application.id)
    await page.getByTestId('badge-center-refresh').click()
    await cardReads(page, 'rank', '已获得')

    for (const code of ['rank', 'gold', 'night']) {
      await openDetail(page, code)
      await detail(page).locator('[data-action="wear"]').click()
      await page.locator('[data-testid="badge-detail-dialog"] [data-action="unwear"]').waitFor({ timeout: scaled(10_000) })
      await page.keyboard.press('Escape')
      await detail(page).waitFor({ state: 'detached' })
    }
    await openDetail(page, 'platform')
    await detail(page).locator('[data-action="wear"]').click()
    await expectToast(page, 'error', '最多佩戴 3 个勋章，请先取消一个')
    assert.equal(await detail(page).locator('[data-action="wear"]').count(), 1)
    await page.keyboard.press('Escape')
    assert.equal((await page.getByTestId('badge-center-worn').textContent()).trim(), '已佩戴 3/3，展示在你的大神卡片和主页上')
    const worn = (await standin.badges.owned('coach')).filter((record) => record.worn).map((record) => record.badgeCode)
    assert.deepEqual(worn.sort(), ['gold', 'night', 'rank'])

    await page.locator('[role="tab"][data-tab="applications"]').click()
    await page.locator('[data-testid="badge-record"][data-status="APPROVED"]').waitFor()
    await page.locator('[role="tab"][data-tab="mine"]').click()
    await page.locator('[data-testid="badge-mine-row"]').first().waitFor()
    assert.deepEqual(
      await page.locator('[data-testid="badge-mine-row"]').evaluateAll((rows) =>
        rows
          .slice(0, 3)
          .map((row) => row.dataset.badgeCode)
          .sort(),
      ),
      ['gold', 'night', 'rank'],
    )
    await readyForPicture(page, '[data-testid="badge-center"]')
    await screenshotThemes(page, 'badges-mine')
  })

  it('shows a failed catalogue with a retry, answers the keyboard and keeps its cards whole at font scale 1.3', async () => {
    await standin.setFault('badges.catalogue', { code: 500, msg: '勋章服务维护中' })
    const page = await signedIn('coach')
    await openDeskPage(page, 'badges')
    const failed = page.getByTestId('badge-center-failed')
    await failed.waitFor({ timeout: scaled(10_000) })
    assert.match(await failed.textContent(), /勋章目录暂时不可用\s*勋章服务维护中/)
    await readyForPicture(page, '[data-testid="badge-center"]')
    await screenshotThemes(page, 'badges-center-failed')
    await standin.setFault('badges.catalogue', null)
    await failed.getByRole('button', { name: '重试' }).click()
    await page.locator('[data-testid="badge-center"][data-loaded="true"]').waitFor({ timeout: scaled(10_000) })

    // Tabs move with the arrow keys; a card opens with Enter and its dialog closes with Escape.
    await page.locator('[role="tab"][data-tab="all"]').focus()
    await page.keyboard.press('ArrowRight')
    assert.equal(await page.locator('[role="tab"][data-tab="mine"]').getAttribute('aria-selected'), 'true')
    await page.getByText('还没有点亮的勋章').waitFor()
    await page.keyboard.press('ArrowLeft')
    await card(page, 'avatar').focus()
    await page.keyboard.press('Enter')
    await detail(page).waitFor()
    await page.keyboard.press('Escape')
    await detail(page).waitFor({ state: 'detached' })

    // A badge asked for through the desk's open request opens in the centre, again when asked again.
    for (let i = 0; i < 2; i += 1) {
      await page.evaluate(() => window.dispatchEvent(new CustomEvent('zq:open-provider-desk', { detail: { section: 'badges', badgeId: '201' } })))
      await page.locator('[data-testid="badge-detail-dialog"][data-badge-code="rank"]').waitFor()
      await page.keyboard.press('Escape')
      await detail(page).waitFor({ state: 'detached' })
    }

    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), fontScale: 1.3 })
    })
    const whole = await page
      .getByTestId('badge-center')
      .evaluate((center) =>
        [center, ...center.querySelectorAll('[data-testid="badge-card"]')].every((element) => element.scrollWidth <= element.clientWidth + 1),
      )
    assert.ok(whole, 'the centre and its cards fit at font scale 1.3')
    await readyForPicture(page, '[data-testid="badge-center"]')
    await expectAccessible(page, 'badge centre, font scale 1.3')
    await screenshotThemes(page, 'badges-center-scaled')
  })

  it('crops an "avatar" picture, and once approved and chosen as the cover in the page editor the buyer sees "头像本人"', async () => {
    // An effective contract, so the page editor may save.
    await standin.market.addProviders([
      {
        username: 'coach',
        displayName: '青柠教练',
        shopName: '青柠的店',
        contractDays: 365,
        packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['11'], priceCents: 4800 }],
      },
    ])
    const page = await signedIn('coach')
    await openCenter(page)
    await openDetail(page, 'avatar')
    await detail(page).getByTestId('badge-detail-action').click()
    await page.getByTestId('badge-apply-dialog').waitFor()
    await page.getByTestId('badge-evidence-input').setInputFiles(picture('face.png', 200))
    await page.getByTestId('image-crop').waitFor()
    await page.locator('[data-testid="image-crop-confirm"]:not([disabled])').click()
    await page.getByTestId('image-crop').waitFor({ state: 'detached' })
    await page.locator('[data-testid="badge-evidence-tile"][data-status="done"]').waitFor({ timeout: scaled(10_000) })
    await page.getByTestId('badge-apply-submit').click()
    await expectToast(page, 'success', '申请已提交，请耐心等待审核')

    const [application] = await standin.badges.applications('coach')
    await standin.badges.approve(application.id)
    // The page editor offers the approved picture as the cover; saving publishes it.
    await page.locator('[data-testid="workspace-section-provider-desk"] [role="tab"][data-page="page"]').click()
    const editor = page.locator('[data-testid="provider-page-editor"][data-read-only="false"]')
    await editor.waitFor()
    const certified = editor.getByTestId('provider-editor-certified')
    await certified.waitFor({ timeout: scaled(10_000) })
    assert.match(await certified.locator('img').getAttribute('src'), new RegExp(`/files/${application.evidenceOssIds[0]}/`))
    await certified.click()
    await editor.getByTestId('provider-editor-save-page').click()
    // The application's notice may still show: this save's own is waited for by its text.
    await page.locator('.toast-item.success .toast-message', { hasText: '大神主页已保存并发布' }).waitFor({ timeout: scaled(10_000) })
    await page.locator('[data-testid="workspace-section-provider-desk"] [role="tab"][data-page="badges"]').click()
    await page.locator('[data-testid="badge-center"][data-loaded="true"]').waitFor({ timeout: scaled(10_000) })

    // The owned "avatar" is managed, never worn.
    await page.getByTestId('badge-center-refresh').click()
    await cardReads(page, 'avatar', '已获得')
    await openDetail(page, 'avatar')
    assert.equal((await detail(page).getByTestId('badge-detail-action').textContent()).trim(), '管理认证照片')

    const buyer = await signedIn('demo')
    const coachCard = buyer.locator(`[data-testid="provider-card"][data-public-user-id="${coachId}"]`)
    await coachCard.waitFor({ timeout: scaled(15_000) })
    assert.equal((await coachCard.locator('.verified').textContent()).trim(), '头像本人')
    assert.match(await coachCard.locator('.cover img').getAttribute('src'), new RegExp(`/files/${application.evidenceOssIds[0]}/`))
    await coachCard.click()
    await buyer.locator('.pp-badge', { hasText: '头像本人' }).waitFor({ timeout: scaled(10_000) })
  })

  it("the overview's badge wall counts the lit ones of all, opens the centre on a badge or whole, and prices packages in beans", async () => {
    for (const code of ['gold', 'night']) await standin.badges.grant('coach', code)
    const page = await signedIn('coach')
    await openDeskPage(page, 'overview')
    const wall = page.getByTestId('provider-badge-wall')
    await wall
      .getByTestId('provider-wall-badge')
      .first()
      .waitFor({ timeout: scaled(10_000) })
    const shown = await wall.getByTestId('provider-wall-badge').count()
    assert.equal((await wall.getByTestId('provider-wall-count').textContent()).trim(), `已点亮 2/${shown}`)
    assert.equal((await page.getByTestId('provider-package-price').first().textContent()).trim(), '48.00 金豆')
    await readyForPicture(page, '[data-testid="provider-badge-wall"]')
    await screenshotThemes(page, 'provider-overview-badge-wall')

    // The earned ones stand first: the first badge opens its detail in the centre.
    const name = (await wall.getByTestId('provider-wall-badge').first().locator('span').first().textContent()).trim()
    await wall.getByTestId('provider-wall-badge').first().click()
    await detail(page).waitFor({ timeout: scaled(10_000) })
    assert.ok((await detail(page).textContent()).includes(name), `the detail of ${name}`)
    await page.keyboard.press('Escape')
    await detail(page).waitFor({ state: 'detached' })

    await openDeskPage(page, 'overview')
    await page.getByTestId('provider-wall-all').click()
    await page.locator('[data-testid="badge-center"][data-loaded="true"]').waitFor({ timeout: scaled(10_000) })
    assert.equal(await detail(page).count(), 0)
  })
})
