// The favourites and the forward dialog in Chromium against the stand-in, with A ("demo")
// and B ("demo2"): A keeps B's text, picture and file; filtered by "图片" a delete lowers
// the total and the picture count; A forwards a favourite to B and a message to a group
// found by a member's name; A shares a moment and B's card opens it; A's kept providers
// and posts show in the collections. Screenshots go to test-results/e2e/ (copies in
// docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const A = 'u1930000000000000001'
const B = 'u1930000000000000002'
const MEMBER = 'u_fav_member'
const GROUP = 'g_fav_team'
const WINDOW = {
  ui_main_window_size_: JSON.stringify({ width: 1240, height: 800 }),
}
const TEXT = '周六晚上八点记得带上耳机'
const FILE_NAME = '赛程表.jpg'
const MOMENT = '今晚八点开黑'

const chatReady = (page) =>
  page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(20_000) })

async function openChat(page, conversationId) {
  await page.getByTestId('workspace-nav-chats').click()
  await page.getByTestId(`conversation-row-${conversationId}`).click()
  await page.getByTestId('chat-center-pane').waitFor()
}

async function menuAction(page, bubble, action) {
  await bubble.waitFor()
  await bubble.scrollIntoViewIfNeeded()
  await bubble.click({ button: 'right' })
  await page.getByTestId('message-menu').waitFor()
  await page.getByTestId(`message-menu-${action}`).click()
}

async function openFavorites(page) {
  await page.getByTestId('workspace-nav-favorites').click()
  await page.getByTestId('favorites-pane').waitFor()
}

const dialog = (page) => page.getByTestId('forward-dialog')
const favoriteRows = (page) => page.locator('[data-testid^="favorite-row-"]')

describe('favourites and the forward dialog', { timeout: scaled(300_000) }, () => {
  let standin
  const shells = []
  let a
  let b

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    const origin = new URL(runtime.baseUrls[0]).origin
    const media = (name) => `${origin}/media/${name}`
    await standin.chatView.seedHistory({
      userID: A,
      peerID: B,
      count: 2,
      prefix: '开场',
    })
    const say = (message) => standin.chat.inject(B, { conversationType: 'C2C', to: A, ...message })
    await say({ type: 'TIMTextElem', payload: { text: TEXT } })
    await say({
      type: 'TIMImageElem',
      payload: {
        imageFormat: 2,
        imageInfoArray: [
          {
            type: 1,
            url: media('photo-480x300.jpg'),
            width: 480,
            height: 300,
          },
        ],
      },
    })
    await say({
      type: 'TIMFileElem',
      payload: {
        fileUrl: media('clip-poster.jpg'),
        fileName: FILE_NAME,
        fileSize: 6365,
      },
    })
    // A group whose name says nothing of the member A looks for.
    await standin.chat.addUsers([{ userID: MEMBER, nick: '霜月剑客' }])
    await standin.chat.createGroup({
      groupID: GROUP,
      name: '周末车队',
      type: 'Public',
      ownerID: A,
      memberList: [{ userID: B }, { userID: MEMBER }],
    })
    ;({ page: a } = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      store: WINDOW,
      chat: true,
    }))
    ;({ page: b } = await signedInShell(shells, {
      username: 'demo2',
      password: settings.demoPassword,
      store: WINDOW,
      chat: true,
    }))
    await Promise.all([chatReady(a), chatReady(b)])
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
  })

  it('keeps B\'s text, picture and file; a delete under "图片" lowers the total and that count', async () => {
    await openChat(a, `C2C${B}`)
    const bubbles = [
      a.getByTestId('bubble-text').filter({ hasText: TEXT }).last(),
      a.getByTestId('bubble-image').last(),
      a.getByTestId('bubble-file').filter({ hasText: FILE_NAME }).last(),
    ]
    for (const bubble of bubbles) {
      await menuAction(a, bubble, 'favorite')
      await expectToast(a, 'success', '已收藏')
      await a.locator('.toast-item.success').last().waitFor({ state: 'detached' })
    }
    const kept = await standin.favorites.of('demo')
    assert.deepEqual(kept.counts, {
      total: 3,
      text: 1,
      image: 1,
      video: 0,
      file: 1,
    })

    await openFavorites(a)
    await eventually(
      () => favoriteRows(a).count(),
      (count) => count === 3,
      'three favourites listed',
    )
    assert.equal((await a.getByTestId('favorites-total').textContent()).trim(), '共 3 条')
    // The sender is named by the chat service's nick, the file by its name.
    await a.getByTestId('favorite-detail').filter({ hasText: FILE_NAME }).waitFor()
    await readyForPicture(a, '[data-testid="favorites-pane"]')
    await screenshotThemes(a, 'favorites')
    await expectAccessible(a, 'favorites')

    await a.getByTestId('favorites-filter-image').click()
    await eventually(
      () => favoriteRows(a).count(),
      (count) => count === 1,
      'only the picture under "图片"',
    )
    assert.match(await a.getByTestId('favorites-filter-image').textContent(), /图片\s*1/)
    await favoriteRows(a).first().locator('[data-testid^="favorite-delete-"]').click()
    await expectToast(a, 'success', '已取消收藏')
    await eventually(
      () => a.getByTestId('favorites-total').textContent(),
      (text) => text.trim() === '共 2 条',
      'the total lowered',
    )
    assert.match(await a.getByTestId('favorites-filter-image').textContent(), /图片\s*0/)
    await a.getByTestId('favorites-empty').waitFor()
    assert.deepEqual((await standin.favorites.of('demo')).counts, {
      total: 2,
      text: 1,
      image: 0,
      video: 0,
      file: 1,
    })
  })

  it("forwards a favourite to B and a message to a group found by a member's name", async () => {
    await openFavorites(a)
    await a.getByTestId('favorites-filter-text').click()
    await eventually(
      () => favoriteRows(a).count(),
      (count) => count === 1,
      'the text favourite',
    )
    await a.getByTestId('favorite-forward').click()
    await dialog(a).waitFor()
    assert.match(await dialog(a).locator('h2').textContent(), /转发收藏 1 条/)
    await dialog(a).getByTestId(`forward-target-C2C${B}`).click()
    assert.equal((await dialog(a).getByTestId('forward-count').textContent()).trim(), '已选 1 项')
    await readyForPicture(a, '[data-testid="forward-dialog"]')
    await screenshotThemes(a, 'forward-dialog')
    await expectAccessible(a, 'forward dialog')
    await dialog(a).getByTestId('forward-confirm').click()
    await expectToast(a, 'success', '已转发收藏')
    await dialog(a).waitFor({ state: 'detached' })
    await eventually(
      async () => (await standin.chat.messages(B, `C2C${A}`)).filter((message) => message.from === A && message.payload?.text === TEXT).length,
      (count) => count === 1,
      'the favourite reached B as a text',
    )

    await openChat(a, `C2C${B}`)
    await menuAction(a, a.getByTestId('bubble-text').filter({ hasText: TEXT }).first(), 'forward')
    await dialog(a).waitFor()
    assert.match(await dialog(a).locator('h2').textContent(), /^转发消息 · /)
    await dialog(a).getByTestId('forward-tab-groups').click()
    await dialog(a).getByTestId('forward-search').fill('霜月')
    const group = dialog(a).getByTestId(`forward-target-GROUP${GROUP}`)
    await group.filter({ hasText: '群成员：\u2068霜月剑客\u2069' }).waitFor({ timeout: scaled(10_000) })
    await group.click()
    await dialog(a).getByTestId('forward-confirm').click()
    await expectToast(a, 'success', '已转发到 \u2068周末车队\u2069')
    await eventually(
      async () => (await standin.chat.messages(A, `GROUP${GROUP}`)).filter((message) => message.payload?.text === TEXT).length,
      (count) => count === 1,
      'the message reached the group',
    )
  })

  it("shares a moment; B's card opens it", async () => {
    await a.getByTestId('workspace-nav-community').click()
    await a.getByTestId('community-feed').waitFor()
    const card = a.getByTestId('community-post-card').filter({ hasText: MOMENT }).first()
    await card.locator('.post-action', { hasText: '分享' }).click()
    await dialog(a).waitFor()
    assert.equal((await dialog(a).locator('h2').textContent()).trim(), '分享动态')
    await dialog(a).getByTestId(`forward-target-C2C${B}`).click()
    await dialog(a).getByTestId('forward-confirm').click()
    await expectToast(a, 'success', '已分享动态')

    await b.evaluate((userID) => window.dispatchEvent(new CustomEvent('zq:open-c2c', { detail: { userID } })), A)
    const shared = b.getByTestId('bubble-business-card').filter({ hasText: MOMENT }).last()
    await shared.waitFor({ timeout: scaled(15_000) })
    await shared.click()
    await b.getByTestId('moment-detail').filter({ hasText: MOMENT }).waitFor()
  })

  it('lists the kept providers and posts', async () => {
    const providerId = (await standin.state()).accounts.find((account) => account.username === 'provider').id
    await a.evaluate(
      (publicUserId) =>
        window.dispatchEvent(
          new CustomEvent('zq:open-detail-sheet', {
            detail: { kind: 'provider', publicUserId },
          }),
        ),
      String(providerId),
    )
    await a.getByTestId('provider-favorite').click()
    await expectToast(a, 'success', '已收藏')
    await a.getByTestId('detail-sheet-close').click()
    await a.getByTestId('workspace-nav-community').click()
    await a.getByTestId('community-post-card').filter({ hasText: MOMENT }).first().click()
    await a.getByTestId('moment-detail').locator('button', { hasText: '收藏' }).first().click()
    await expectToast(a, 'success', '已收藏')
    await a.getByTestId('detail-sheet-close').click()

    await openFavorites(a)
    await a.getByTestId('favorites-category-master').click()
    const providers = a.getByTestId('favorites-collection-master')
    await providers.locator('.fav-card').first().waitFor()
    await readyForPicture(a, '[data-testid="favorites-collection-master"]')
    await screenshotThemes(a, 'favorites-collections')
    await expectAccessible(a, 'kept providers')

    await a.getByTestId('favorites-category-post').click()
    const posts = a.getByTestId('favorites-collection-post')
    await posts.locator('.fav-card').filter({ hasText: MOMENT }).waitFor()
    await expectAccessible(a, 'kept posts')
    await posts.locator('.fav-card-open').first().click()
    await a.getByTestId('moment-detail').filter({ hasText: MOMENT }).waitFor()
  })
})
