// Mini programs in Chromium against the stand-in: B ("demo2") sends A ("demo") two cards.
// The one for a listed page opens that listed page (not the card's own address) in the
// section's frame, whose calls to the shell are refused and whose attempt to navigate the
// window fails; the unlisted one says it is gone. The built-in weather program shows the
// stand-in's widget. Screenshots go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { APP_ORIGIN, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const ORIGIN = new URL(runtime.baseUrls[0]).origin
const card = (data) => ({
  type: 'TIMCustomElem',
  payload: {
    data: JSON.stringify({ type: 'zq_mini_program', ver: 1, data }),
    description: `[小程序] ${data.title}`,
    extension: 'zq_mini_program',
  },
})

describe('mini programs in Chromium against the stand-in', { timeout: scaled(240_000) }, () => {
  const shells = []
  let standin
  let shell
  let page
  let peer

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    ;({ shell, page } = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      chat: true,
    }))
    const accounts = (await standin.state()).accounts
    const [me, b] = ['demo', 'demo2'].map((name) => accounts.find((account) => account.username === name))
    peer = b.imUserId
    const send = (data) =>
      standin.chat.inject(peer, {
        conversationType: 'C2C',
        to: me.imUserId,
        ...card(data),
      })
    // The listed page's address with a slash more; its own icon is no listed icon.
    await send({
      title: '赛事日历',
      icon: `${ORIGIN}/media/photo-480x300.jpg`,
      description: '点我看赛程',
      entryType: 'web',
      url: `${ORIGIN}/mini/pages/calendar/?view=week`,
    })
    await send({
      title: '钓鱼页',
      description: '不在清单上',
      entryType: 'web',
      url: `${ORIGIN}/mini/pages/phish`,
    })
  })
  afterEach(async (t) => {
    for (const each of shells) await each.afterEach(t)
  })
  after(async () => {
    await Promise.all(shells.map((each) => each.stop()))
    await closeStandin(standin)
  })

  const openChat = async () => {
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-C2C${peer}`).click()
    await page.getByTestId('bubble-mini-program').nth(1).waitFor()
  }
  const cardNamed = (title) => page.getByTestId('bubble-mini-program').filter({ hasText: title })

  it("opens B's card on the listed page in a frame that cannot call the shell or leave for the window", async () => {
    await openChat()
    const address = page.url()
    await cardNamed('赛事日历').click()
    await page.getByTestId('mini-program-pane').waitFor()
    assert.equal((await page.getByTestId('mini-program-title').textContent()).trim(), '赛事日历')
    // Weather, favorites, the two pages and check-in: the assistant and the entries with
    // a launch ticket, no title, no id or no address stay out.
    assert.equal((await page.getByTestId('mini-program-count').textContent()).trim(), '共 5 个')

    // The listed entry has no icon: its initial shows, not the card's picture.
    assert.equal(await page.getByTestId('mini-program-detail').locator('img').count(), 0)
    const frameElement = page.getByTestId('mini-program-frame')
    assert.equal(await frameElement.getAttribute('src'), `${ORIGIN}/mini/pages/calendar?view=week`)
    const frame = page.frameLocator('[data-testid="mini-program-frame"]')
    assert.equal((await frame.getByTestId('mini-page-title').textContent()).trim(), '赛事日历')
    await frame.locator('#top[data-state]').waitFor({ timeout: scaled(15_000) })
    assert.equal(await frame.locator('#shell').getAttribute('data-state'), 'refused')
    assert.equal(await frame.locator('#top').getAttribute('data-state'), 'blocked')
    // The frame's calls reached the shell from the page's own origin and were refused there.
    const fromFrame = shell.requests.filter((request) => request.cmd === 'get_app_instance_profile' && request.origin !== APP_ORIGIN)
    assert.ok(fromFrame.length > 0, 'no call from the frame reached the shell')
    assert.ok(
      fromFrame.every((request) => request.origin === ORIGIN),
      JSON.stringify(fromFrame),
    )
    assert.equal(page.url(), address)
    assert.deepEqual((await standin.miniPrograms.requests()).pages, { calendar: 1 }, 'the frame left for another page')
    assert.ok(await page.getByTestId('workspace-home').isVisible(), 'the window left the app')

    await expectAccessible(page, 'mini program', {
      exclude: ['[data-testid="mini-program-frame"]'],
    })
    await readyForPicture(page, '[data-testid="mini-program-pane"]')
    await screenshotThemes(page, 'mini-program')
  })

  it('says an unlisted card is gone and opens nothing', async () => {
    await openChat()
    await cardNamed('钓鱼页').click()
    await expectToast(page, 'warning', '该小程序已下架')
    assert.equal(await page.getByTestId('mini-program-pane').count(), 0)
  })

  it('shows the weather of the built-in program', async () => {
    await page.getByTestId('workspace-nav-mini-programs').click()
    // From the keyboard: the arrows move along the list, Enter opens.
    await page.getByTestId('mini-program-item-102').focus()
    await page.keyboard.press('ArrowUp')
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), 'mini-program-item-101')
    await page.keyboard.press('Enter')
    await page.getByTestId('weather-hero').waitFor({ timeout: scaled(15_000) })
    assert.equal((await page.getByTestId('weather-location').textContent()).trim(), '上海')
    assert.equal((await page.getByTestId('weather-temperature').textContent()).trim(), '28°')
    assert.match(await page.getByTestId('weather-hero').textContent(), /多云[\s\S]*最低 24°[\s\S]*最高 31°/)
    assert.equal(await page.getByTestId('weather-forecast').locator('li').count(), 4)
    const icon = new URL(await page.getByTestId('weather-forecast').locator('img').first().getAttribute('src'))
    assert.equal(icon.pathname, '/widget2/assets/img/chameleon/56/1.svg')
    assert.match(await page.getByTestId('weather-alarm').textContent(), /高温黄色预警/)
    await expectAccessible(page, 'weather')
    await readyForPicture(page, '[data-testid="mini-program-pane"]')
    await screenshotThemes(page, 'mini-program-weather')

    // At 1.3 times the font size nothing spills sideways.
    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), fontScale: 1.3 })
    })
    const spills = await page.evaluate(() =>
      [...document.querySelectorAll('[data-testid="mini-program-pane"], [data-testid="mini-program-pane"] .mini-list, [data-testid="weather-panel"]')]
        .filter((element) => element.scrollWidth > element.clientWidth + 1)
        .map((element) => element.className),
    )
    assert.deepEqual(spills, [])
    await page.evaluate(() => window.__quilloSpine.applyUiSettingsToDom(window.__quilloSpine.loadUiSettings()))
  })
})
