// The areas reaching each other through the workspace, with one client ("demo") against
// the stand-in: a moment's author opens the profile card, whose link opens that user's
// community page; the community's search opens a moment; the global search finds a
// provider whose profile opens the provider's own card.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const WINDOW = { ui_main_window_size_: JSON.stringify({ width: 1240, height: 800 }) }

describe('wiring between the areas', { timeout: scaled(300_000) }, () => {
  let standin
  const shells = []
  let page
  let momentId = ''
  let providerId = ''

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    ;({
      ids: [momentId],
    } = await standin.community.seed([{ username: 'demo2', gameId: '1', content: '今晚五排来人' }]))
    ;({
      publicUserIds: [providerId],
    } = await standin.market.addProviders([
      {
        username: 'demo2',
        displayName: '晚风陪练',
        skillText: '稳定上分',
        packages: [{ gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'], priceCents: 1800 }],
      },
    ]))
    ;({ page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, store: WINDOW }))
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
  })

  it("a moment's author opens the card on the right, and the card's link opens the author's community page", async () => {
    await page.getByTestId('workspace-nav-community').click()
    const post = page.getByTestId('community-post-card').filter({ hasText: '今晚五排来人' }).first()
    await post.waitFor()
    const name = post.locator('.post-name')
    await name.click()
    const card = page.getByTestId('friend-profile-card')
    await card.waitFor()
    const [cardBox, nameBox] = [await card.boundingBox(), await name.boundingBox()]
    assert.ok(cardBox.x >= nameBox.x + nameBox.width, "the card sits right of the author's name")
    const link = card.getByTestId('friend-profile-community')
    assert.equal((await link.textContent()).trim(), 'TA 的社区主页')
    await link.click()
    await card.waitFor({ state: 'detached' })
    const view = page.getByTestId('community-moments-view')
    await view.getByText('今晚五排来人').waitFor()
    assert.notEqual((await view.getByTestId('community-moments-name').textContent()).trim(), '他的动态')
    await page.getByTestId('community-moments-close').click()
  })

  it("the community's search opens the global search on its scope, and a moment found opens its sheet", async () => {
    await page.getByTestId('community-search').click()
    const search = page.getByTestId('global-search')
    await search.waitFor()
    assert.equal(await search.getByTestId('global-search-scope-community').getAttribute('aria-selected'), 'true')
    await search.getByTestId('global-search-input').fill('demo2')
    await search.getByTestId(`global-search-moment-${momentId}`).click()
    await search.waitFor({ state: 'detached' })
    await page.getByTestId('moment-detail').getByText('今晚五排来人').waitFor()
    await page.keyboard.press('Escape')
    await page
      .getByTestId('detail-sheet-host')
      .waitFor({ state: 'hidden' })
      .catch(() => {})
  })

  it("the masters scope finds a provider; and the profile's home button opens the provider's own card", async () => {
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId('conversation-search').click()
    const search = page.getByTestId('global-search')
    await search.getByTestId('global-search-scope-masters').click()
    await search.getByTestId('global-search-input').fill('晚风')
    const row = search.getByTestId(`global-search-master-${providerId}`)
    await row.waitFor()
    await readyForPicture(page, '[data-testid="global-search"]')
    await screenshotThemes(page, 'global-search-masters')
    await row.click()
    await search.waitFor({ state: 'detached' })
    await page.getByTestId('provider-home').click()
    const card = page.getByTestId('friend-profile-card')
    await card.getByText('TA 的社区主页').waitFor()
    await page.keyboard.press('Escape')
    await card.waitFor({ state: 'detached' })
  })
})
