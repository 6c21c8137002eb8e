// The provider market in Chromium against the stand-in with seeded providers: a buyer
// filters by game, zone and badge and finds a public id through the search and its
// history; a staff account's quick entries are refused; youth mode shows the gate; a buyer
// checks in, pages the grid and sees the ticker's and the strip's animations.
// Screenshots, light and dark, go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'
import { expectAccessible, scaled } from './harness.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const waitForCards = (page, names) =>
  page.waitForFunction(
    (names) => JSON.stringify([...document.querySelectorAll('[data-testid="provider-card"] .name')].map((el) => el.textContent)) === JSON.stringify(names),
    names,
    { timeout: scaled(10_000) },
  )

describe('the provider market in Chromium against the stand-in', { timeout: scaled(120_000) }, () => {
  let standin
  let shells = []

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  const signedIn = async (username) => (await signedInShell(shells, { username, password: settings.demoPassword })).page

  it('filters by game, zone and badge, and finds a public id again in the history', async () => {
    const { publicUserIds } = await standin.market.addProviders([
      {
        displayName: '青柠教练',
        skillText: '国服打野，手把手复盘',
        gender: 'FEMALE',
        completedOrderCount: 812,
        averageRating: 4.9,
        coverAssetId: 'sakura',
        badges: [
          { badgeCode: 'gold', worn: true },
          { badgeCode: 'rank', rankCredentials: [{ gameId: '1', serviceType: 'COACHING', rankCode: 'k', rankLabel: '王者荣耀 · 巅峰赛 · 荣耀王者' }] },
        ],
        packages: [{ gameId: '1', serviceType: 'COACHING', zoneIds: ['12'], priceCents: 4800 }],
      },
      {
        displayName: '南栀',
        skillText: '声音好听，陪你上分',
        gender: 'FEMALE',
        completedOrderCount: 56,
        averageRating: 4.7,
        badges: [{ badgeCode: 'fun' }],
        packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'], priceCents: 1800 }],
      },
    ])
    const page = await signedIn('demo')
    const pane = page.getByTestId('workspace-section-masters')
    await pane.waitFor()
    await page.getByTestId('masters-grid').waitFor()
    await page.waitForFunction(() => document.querySelector('[data-testid="masters-stats"] strong')?.textContent !== '--')
    await readyForPicture(page, '[data-testid="workspace-section-masters"]')
    await screenshotThemes(page, 'market')
    await expectAccessible(page, 'market')

    // Game, then zone, then badge.
    await page.getByTestId('masters-game-chip').filter({ hasText: '王者荣耀' }).click()
    await page.getByTestId('masters-zone-chip').filter({ hasText: '微信区' }).click()
    await page.waitForFunction(() => {
      const names = [...document.querySelectorAll('[data-testid="provider-card"] .name')].map((el) => el.textContent)
      return names.includes('青柠教练') && !names.includes('南栀')
    })
    await page.getByTestId('masters-badge-button').click()
    await page.getByTestId('masters-badge-option').filter({ hasText: '金牌大神' }).click()
    // The seeded provider holds the badge too (not worn, so not shown on its card).
    await waitForCards(page, ['金牌大神阿杰', '青柠教练'])
    const card = page.locator(`[data-public-user-id="${publicUserIds[0]}"]`)
    assert.equal(await card.getByTestId('provider-ribbon').textContent(), '王者荣耀 · 荣耀王者')
    assert.equal((await card.locator('.badge').allTextContents()).join(','), '金牌大神')
    assert.equal(await page.getByTestId('masters-total').textContent(), '共 2 位大神')
    await page.getByRole('button', { name: '清除筛选' }).first().click()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="provider-card"]').length > 2)

    // A public id searched with Enter lands in the history.
    const search = page.getByTestId('masters-search')
    await search.fill(publicUserIds[1])
    await search.press('Enter')
    await waitForCards(page, ['南栀'])
    await search.fill('')
    await search.blur()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="provider-card"]').length > 2)
    await search.focus()
    const entry = page.getByTestId('masters-history-entry')
    await entry.first().waitFor()
    assert.equal((await entry.first().textContent()).trim(), `搜索 ${publicUserIds[1]}`)
    await readyForPicture(page, '[data-testid="workspace-section-masters"]')
    await screenshotThemes(page, 'market-search-history')
    // Arrow down and Enter choose it.
    await search.press('ArrowDown')
    await search.press('Enter')
    await waitForCards(page, ['南栀'])
    assert.equal(await search.inputValue(), publicUserIds[1])
  })

  it("refuses a staff account's quick entries", async () => {
    const page = await signedIn('staff')
    await page.getByTestId('workspace-section-masters').waitFor()
    await page.getByTestId('masters-quick-companion').click()
    await expectToast(page, 'warning', '平台客服账号不能下单，请使用个人账号')
  })

  it('shows the gate in youth mode and a read-only search box', async () => {
    await standin.youth.setup('demo', { enabled: true, curfewStart: '23:59', curfewEnd: '00:00', dailyMinutes: 1440 })
    const page = await signedIn('demo')
    await page.getByTestId('minor-mode-gate').waitFor()
    assert.equal(await page.getByTestId('masters-grid').count(), 0)
    assert.equal(await page.getByTestId('masters-filter-bar').count(), 0)
    await page.getByTestId('masters-search').click()
    await expectToast(page, 'warning', '青少年模式下暂不支持搜索')
    await page.getByTestId('masters-quick-coaching').click()
    await readyForPicture(page, '[data-testid="workspace-section-masters"]')
    await screenshotThemes(page, 'market-youth')
  })

  it('checks in from the market, pages the grid when scrolled to its end, and plays the ticker and strip animations', async () => {
    await standin.market.addProviders([], 30)
    const page = await signedIn('demo')
    const cards = page.locator('[data-testid="provider-card"]')
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="provider-card"]').length === 20, null, { timeout: scaled(10_000) })
    const total = Number((await page.getByTestId('masters-total').textContent()).match(/共 (\d+) 位大神/)[1])
    assert.ok(total > 20, `more than a page (${total})`)
    // Scrolled near the end, the next page comes on its own.
    await page.getByTestId('masters-more').scrollIntoViewIfNeeded()
    await page.waitForFunction((expected) => document.querySelectorAll('[data-testid="provider-card"]').length === expected, Math.min(total, 40), {
      timeout: scaled(10_000),
    })
    const ids = await cards.evaluateAll((list) => list.map((card) => card.dataset.publicUserId))
    assert.equal(new Set(ids).size, ids.length, 'no card twice')

    for (const id of ['masters-ticker-animation', 'masters-report-animation'])
      await page.locator(`[data-testid="${id}"] svg`).waitFor({ timeout: scaled(10_000) })

    await page.getByTestId('masters-check-in').click()
    const action = page.getByTestId('masters-check-in-action')
    await page.waitForFunction(() => /^签到 \+\d+$/.test(document.querySelector('[data-testid="masters-check-in-action"]')?.textContent.trim() ?? ''), null, {
      timeout: scaled(10_000),
    })
    const award = (await action.textContent()).trim().slice('签到 +'.length)
    await readyForPicture(page)
    await screenshotThemes(page, 'masters-check-in')
    await action.click()
    await expectToast(page, 'success', `签到成功，成长值 +${award}`)
    await page.waitForFunction(() => document.querySelector('[data-testid="masters-check-in-action"]')?.textContent.trim() === '已签到', null, {
      timeout: scaled(10_000),
    })
    assert.equal(await action.isDisabled(), true)
  })
})
