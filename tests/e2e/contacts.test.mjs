// The contacts section end to end against the stand-in, with A ("demo") and C
// ("provider") signed in and B ("demo2") speaking through the stand-in: C finds A in the
// global search and follows, A's followers panel lists C first as "新关注" and "回关"
// becomes "互相关注", and A's friends read C online and B offline; A opens B's profile card from a message avatar, gives B a remark the
// contacts list shows and blocks B (the card then offers only "取消拉黑", the blacklist
// lists B, and the list's "找人 / 找群" finds B with the same card); A's global search finds a group by its number and a message by a word, opened
// at it. Screenshots go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const A = 'u1930000000000000001'
const B = 'u1930000000000000002'
const C = 'u1930000000000000203'
const GROUP = '@TGS#e2econtacts'
const WINDOW = { ui_main_window_size_: JSON.stringify({ width: 1240, height: 800 }) }

const chatReady = (page) =>
  page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(20_000) })
const toastSays = (page, kind, text) => page.locator(`.toast-item.${kind} .toast-message`).filter({ hasText: text }).first().waitFor()
const text = (to, words, conversationType = 'C2C') => ({ conversationType, to, type: 'TIMTextElem', payload: { text: words } })

async function openSearch(page) {
  await page.getByTestId('workspace-nav-chats').click()
  await page.getByTestId('conversation-search').click()
  const search = page.getByTestId('global-search')
  await search.waitFor()
  return search
}

describe('contacts, profile card and search', { timeout: scaled(300_000) }, () => {
  let standin
  const shells = []
  let a, c

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    // A and C do not follow each other yet; A and B are mutual friends.
    await standin.setRelation('provider', 'demo', { following: false })
    await standin.setRelation('demo', 'provider', { following: false })
    ;({ page: a } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, store: WINDOW }))
    ;({ page: c } = await signedInShell(shells, { username: 'provider', password: settings.demoPassword, store: WINDOW }))
    await Promise.all([chatReady(a), chatReady(c)])
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
  })

  it("C follows A from the search; A's followers list C first as new, and following back makes them mutual", async () => {
    await a.getByTestId('workspace-nav-contacts').click()
    await a.getByTestId('contacts-section').waitFor()
    await a.getByTestId('follow-row-' + B).waitFor()

    const search = await openSearch(c)
    await search.getByTestId('global-search-scope-users').click()
    await search.getByTestId('global-search-input').fill('demo')
    const found = search.getByTestId('global-search-user-demo')
    await found.waitFor()
    await readyForPicture(c, '[data-testid="global-search"]')
    await screenshotThemes(c, 'global-search-users')
    await found.locator('xpath=..').getByRole('button', { name: '关注' }).click()
    await toastSays(c, 'success', '已关注')
    await search.locator('.result-tag').filter({ hasText: '已关注' }).waitFor()
    await c.keyboard.press('Escape')
    await search.waitFor({ state: 'detached' })

    // A's entry counts the new follower; the followers tab shows C first, then the rest.
    const badge = a.getByTestId('contacts-entry-badge-follows')
    await eventually(
      () => badge.textContent({ timeout: 500 }).catch(() => ''),
      (t) => t.trim() === '1',
      'one new follower',
    )
    await a.getByTestId('follows-tab-followers').click()
    const rows = a.getByTestId('follows-rows')
    const first = rows.locator('[data-testid^="follow-row-u"]').first()
    await eventually(
      () => first.getAttribute('data-testid'),
      (id) => id === `follow-row-${C}`,
      'C first',
    )
    assert.equal((await first.getByTestId('follow-row-new').textContent()).trim(), '新关注')
    await rows.getByText(/以往关注 · 1/).waitFor()
    await badge.waitFor({ state: 'detached' })
    const button = first.getByTestId('follow-row-button')
    assert.equal((await button.textContent()).trim(), '回关')
    await readyForPicture(a, '[data-testid="contacts-section"]')
    await screenshotThemes(a, 'contacts-followers')
    await expectAccessible(a, 'contacts followers')
    await button.click()
    await toastSays(a, 'success', '已关注')
    await eventually(
      () => button.textContent(),
      (t) => t.trim() === '互相关注',
      'the button reads 互相关注',
    )
    await eventually(
      () => standin.relations('demo'),
      (held) => held.mutual.includes('provider'),
      'mutual at the stand-in',
    )

    // Among A's friends C, signed in, reads online; B, not signed in, offline.
    const header = a.getByTestId('contacts-header')
    await eventually(
      () => header.textContent(),
      (t) => t.trim() === '互相关注 1/2',
      'one of two friends online',
    )
    const friendC = a.getByTestId(`friend-${C}`)
    await friendC.getByTestId('contact-online').waitFor()
    assert.match((await friendC.getByTestId('contact-presence').textContent()).trim(), /在线$/)
    const friendB = a.getByTestId(`friend-${B}`)
    assert.equal((await friendB.getByTestId('contact-presence').textContent()).trim(), '离线')
    assert.equal(await friendB.getByTestId('contact-online').count(), 0)
    await readyForPicture(a, '[data-testid="contacts-section"]')
    await screenshotThemes(a, 'contacts-presence')
  })

  it("A opens B's card from an avatar, remarks B in the list and blocks B", async () => {
    await standin.chat.inject(B, text(A, '周末一起上分吗？'))
    await a.getByTestId('workspace-nav-chats').click()
    const row = a.getByTestId(`conversation-row-C2C${B}`)
    await row.click()
    await a.getByTestId('chat-center-pane').waitFor()
    const avatar = a.locator('[data-testid="message-row"] .msg-avatar').last()
    await avatar.click()
    const card = a.getByTestId('friend-profile-card')
    await card.waitFor()
    await eventually(
      () => card.getByTestId('friend-profile-id').textContent(),
      (t) => t.includes('demo2'),
      "B's id on the card",
    )
    assert.equal((await card.getByTestId('friend-profile-follow').textContent()).trim(), '互相关注')
    // The cover is drawn here, never fetched.
    assert.match(await card.getByTestId('friend-profile-cover').evaluate((el) => el.style.background), /gradient/)
    const [cardBox, avatarBox] = [await card.boundingBox(), await avatar.boundingBox()]
    assert.ok(cardBox.x >= avatarBox.x + avatarBox.width, 'the card sits right of the avatar')
    await readyForPicture(a, '[data-testid="friend-profile-card"]')
    await screenshotThemes(a, 'friend-profile-card')
    await expectAccessible(a, 'profile card')
    await a.keyboard.press('Escape')
    await card.waitFor({ state: 'detached' })

    await row.click({ button: 'right' })
    await a.getByTestId('conversation-menu-set-remark').click()
    await a.getByTestId('friend-remark-input').fill(' 周末搭子 ')
    await a.getByTestId('friend-remark-input').press('Enter')
    await a.getByTestId('friend-remark-dialog').waitFor({ state: 'detached' })
    await a.getByTestId('workspace-nav-contacts').click()
    await a.getByTestId(`friend-${B}`).filter({ hasText: '周末搭子' }).waitFor()

    await a.getByTestId('workspace-nav-chats').click()
    await row.click({ button: 'right' })
    await a.getByTestId('conversation-menu-block').click()
    await eventually(
      () => standin.relations('demo'),
      (held) => held.blacklist.includes('demo2'),
      'B blocked at the stand-in',
    )
    // Found again, B's card offers only the unblocking.
    const search = await openSearch(a)
    await search.getByTestId('global-search-scope-users').click()
    await search.getByTestId('global-search-input').fill('demo2')
    await search.getByTestId('global-search-user-demo2').click()
    await card.getByTestId('friend-profile-unblock').waitFor()
    assert.deepEqual(await Promise.all(['friend-profile-follow', 'friend-profile-message'].map((id) => card.getByTestId(id).count())), [0, 0])
    await a.keyboard.press('Escape')
    await card.waitFor({ state: 'detached' })
    await a.keyboard.press('Escape')
    await search.waitFor({ state: 'detached' })

    await a.getByTestId('workspace-nav-contacts').click()
    await a.getByTestId('contacts-entry-blacklist').click()
    await a.getByTestId(`blacklist-row-${B}`).waitFor()
    await readyForPicture(a, '[data-testid="contacts-section"]')
    await screenshotThemes(a, 'contacts-blacklist')
    await expectAccessible(a, 'contacts blacklist')

    // The list's "找人 / 找群" finds B by id; the card it embeds offers only the unblocking too.
    const section = a.getByTestId('contacts-section')
    await section.getByTestId('conversation-toolbar-plus').click()
    await section.getByTestId('toolbar-menu-add-friend-group').click()
    const find = a.getByTestId('add-friend-group-dialog')
    await find.getByTestId('find-input').fill('demo2')
    await find.getByTestId('find-input').press('Enter')
    const embedded = find.getByTestId('friend-profile-card')
    await embedded.getByTestId('friend-profile-unblock').waitFor()
    assert.deepEqual(await Promise.all(['friend-profile-follow', 'friend-profile-message'].map((id) => embedded.getByTestId(id).count())), [0, 0])
    await a.keyboard.press('Escape')
    await find.waitFor({ state: 'detached' })
  })

  it('finds a group by its number and a message by a word, opened at it', async () => {
    await standin.chat.createGroup({ groupID: GROUP, name: '周末上分车队', type: 'Public', ownerID: C, memberList: [{ userID: A }] })
    await standin.chat.inject(C, text(GROUP, '今晚上分[e:smile]攻略看群文件', 'GROUP'))
    await standin.chatView.seedHistory({ userID: A, groupID: GROUP, count: 40 })
    await standin.chat.inject(C, text(A, '群号发你了'))
    // Opening it gives the group its number. The last message puts its chat on top of the
    // list: the rows are clicked once it has, so no row moves under the pointer.
    await a.getByTestId('workspace-nav-chats').click()
    await a
      .getByTestId(`conversation-row-C2C${C}`)
      .filter({ hasText: '群号发你了' })
      .waitFor({ timeout: scaled(10_000) })
    await a.getByTestId(`conversation-row-GROUP${GROUP}`).click()
    const groupShown = () =>
      eventually(
        () => a.getByTestId('chat-center-pane').getAttribute('aria-label'),
        (label) => label === '周末上分车队',
        'the group open',
      )
    await groupShown()
    const groupNo = await eventually(
      async () => (await standin.groups.records()).find((record) => record.imGroupId === GROUP)?.groupNo,
      Boolean,
      "the group's number",
    )
    await a.getByTestId(`conversation-row-C2C${C}`).click()

    let search = await openSearch(a)
    await search.getByTestId('global-search-input').fill(groupNo)
    const byNumber = search.getByTestId(`global-search-group-${GROUP}`)
    await byNumber.getByText(`群号 ${groupNo}`).waitFor()
    await readyForPicture(a, '[data-testid="global-search"]')
    await screenshotThemes(a, 'global-search-group')
    await expectAccessible(a, 'global search')
    await byNumber.click()
    await search.waitFor({ state: 'detached' })
    await groupShown()

    await a.getByTestId(`conversation-row-C2C${C}`).click()
    search = await openSearch(a)
    await search.getByTestId('global-search-input').fill('攻略')
    const conversation = search.getByTestId(`global-search-conversation-GROUP${GROUP}`)
    await conversation.waitFor()
    assert.match(await conversation.textContent(), /1 条相关消息 · 今晚上分\[表情\]攻略看群文件/)
    await conversation.click()
    await search.waitFor({ state: 'detached' })
    const hit = a.getByTestId('message-row').filter({ hasText: '攻略看群文件' })
    await eventually(
      () =>
        hit
          .evaluate((el) => {
            const box = el.getBoundingClientRect()
            return box.top >= 0 && box.bottom <= window.innerHeight
          })
          .catch(() => false),
      Boolean,
      'the message in view',
    )

    // The words searched are kept, newest first.
    search = await openSearch(a)
    const history = await search.getByTestId('global-search-history-item').allTextContents()
    assert.equal(history[0], '攻略')
    await a.keyboard.press('Escape')
  })
})
