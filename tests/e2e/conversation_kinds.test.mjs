// Every bubble kind in the real conversation view, in Chromium against the stand-in: a
// one-to-one chat and a group, each seeded through the chat service's admin API with a
// message of every kind, opened from the chats section. The picture viewer opens and
// closes with Escape, the H.264 clip plays in the video player, and the composer's emoji
// panel opens. One signed-in shell serves the suite; each test opens the conversation it
// needs. Screenshots go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { KINDS, MARKUP, REPLY_TEXT, seedEveryKind } from './bubbleKinds.mjs'
import { closeStandin, readyForPicture, screenshot, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'
import { expectAccessible, scaled } from './harness.mjs'

const PEER = 'kinds_peer'
const GROUP = 'kinds_group'
const NOTICE = '群公告：本周六晚九点集合'
const WINDOW = { ui_main_window_size_: JSON.stringify({ width: 1180, height: 1200 }) }

describe('every bubble kind in the conversation view', { timeout: scaled(180_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const shells = []
  let standin
  let page

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    ;({ page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, store: WINDOW }))
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    const me = await page.evaluate(() => window.__quilloSpine.storage.get('im_user_id'))
    // The account the chat configuration names as the service's: only its notices count.
    const serviceAdmin = await page.evaluate(() => window.__quilloChat.chatBootstrapConfig().serverAdmin)
    assert.ok(serviceAdmin, 'no service account in the chat configuration')
    const origin = new URL(runtime.baseUrls[0]).origin
    await standin.chat.addUsers([{ userID: PEER, nick: '阿九' }])
    await standin.chat.createGroup({ groupID: GROUP, name: '周末上分车队', type: 'Public', ownerID: PEER, memberList: [{ userID: me }] })
    for (const [to, conversationType] of [
      [me, 'C2C'],
      [GROUP, 'GROUP'],
    ]) {
      await seedEveryKind(standin, { from: PEER, to, conversationType, origin, video: 'clip-avc.mp4' })
      // One message of the user's own, so both sides of the list show.
      await standin.chat.inject(me, {
        conversationType,
        to: conversationType === 'C2C' ? PEER : GROUP,
        type: 'TIMTextElem',
        payload: { text: '收到，周六见 [e:003]' },
      })
    }
    // The group's notice as the service writes it.
    await standin.chat.inject(serviceAdmin, {
      conversationType: 'GROUP',
      to: GROUP,
      type: 'TIMCustomElem',
      payload: { data: JSON.stringify({ type: 'zq_group_notice', ver: 1, data: { text: NOTICE, event: 'notice' } }), description: '群公告', extension: '' },
    })
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
  })

  async function open(conversationId) {
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-${conversationId}`).click()
    await page.getByTestId('chat-center-pane').waitFor()
    await page.getByTestId('bubble-text').filter({ hasText: REPLY_TEXT }).waitFor()
  }
  const scrollList = (where) =>
    page.evaluate((where) => {
      const viewport = document.querySelector('[data-testid="message-list-viewport"]')
      viewport.scrollTop = where === 'top' ? 0 : viewport.scrollHeight
      viewport.dispatchEvent(new Event('scroll'))
    }, where)
  // The list at rest where it was scrolled (the same place two frames running), the
  // pictures and the link card in view loaded, the pointer away from every bubble.
  async function settled() {
    await page.mouse.move(2, 2)
    await page.waitForFunction(() => {
      const viewport = document.querySelector('[data-testid="message-list-viewport"]')
      const rest = viewport.dataset.lastTop === String(viewport.scrollTop)
      viewport.dataset.lastTop = String(viewport.scrollTop)
      return rest
    })
    await readyForPicture(page, '[data-testid="message-list-viewport"]')
  }

  async function checkEveryKind() {
    // The view draws group notices as centred system lines, not as bubbles.
    for (const kind of KINDS.filter((kind) => kind !== 'system')) assert.ok((await page.getByTestId(`bubble-${kind}-row`).count()) >= 1, `no ${kind} bubble`)
    // A notice only the service may write: from a member it shows as the plain "群公告".
    assert.ok((await page.getByTestId('message-system').filter({ hasText: '群公告' }).count()) >= 1, 'no notice line')
    assert.ok((await page.getByTestId('bubble-wallet').count()) >= 2, 'the red packet and the transfer')
    const typed = page.getByTestId('bubble-text').filter({ hasText: '<script>' })
    assert.equal((await typed.locator('.qb-text-body').textContent()).trim(), MARKUP)
    assert.equal(await typed.locator('b, script').count(), 0)
    const first = page.getByTestId('bubble-text').filter({ hasText: '周六开黑' })
    assert.equal(await first.locator('img.qb-emoji').count(), 1)
    assert.deepEqual(await first.getByTestId('bubble-link').evaluateAll((links) => links.map((link) => link.dataset.linkKind)), ['url', 'phone'])
    // The quote finds the picture among the loaded messages.
    const quote = page.getByTestId('bubble-text-row').filter({ hasText: REPLY_TEXT }).getByTestId('reply-preview')
    assert.match(await quote.textContent(), /阿九[\s\S]*图片/)
  }

  it('shows a bubble of every kind in a one-to-one chat', async () => {
    await open(`C2C${PEER}`)
    await checkEveryKind()
    assert.equal(await page.getByTestId('message-sender').count(), 0, 'no sender names in a one-to-one chat')
    await scrollList('top')
    await settled()
    await screenshot(page, 'conversation-kinds-c2c.png')
    await scrollList('bottom')
    await settled()
    await screenshot(page, 'conversation-kinds-c2c-end.png')
    await expectAccessible(page, 'conversation')
  })

  it('opens the picture viewer and closes it with Escape', async () => {
    await open(`C2C${PEER}`)
    await page.getByTestId('bubble-image').first().click()
    const viewer = page.getByTestId('media-preview')
    await viewer.waitFor()
    await page.waitForFunction(() => document.querySelector('[data-testid="media-preview-image"]')?.naturalWidth === 480)
    await readyForPicture(page, '[data-testid="media-preview"]')
    await screenshot(page, 'image-viewer.png')
    await expectAccessible(page, 'picture viewer')
    await page.keyboard.press('Escape')
    await viewer.waitFor({ state: 'detached' })
    assert.equal(await page.getByTestId('chat-center-pane').count(), 1, 'Escape closes only the viewer')
  })

  it('plays the H.264 clip in the video player', async () => {
    await open(`C2C${PEER}`)
    await page.getByTestId('bubble-video').first().click()
    const player = page.getByTestId('media-preview-video')
    await player.waitFor()
    await page.waitForFunction(() => document.querySelector('[data-testid="media-preview-video"]')?.dataset.mode, null, { timeout: scaled(5000) })
    assert.equal(await player.getAttribute('data-mode'), 'native')
    await player.locator('.plyr').waitFor()
    const paused = await player.locator('video').evaluate((video) => video.paused)
    if (paused) await player.locator('.plyr__control--overlaid').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="media-preview-video"] video')?.currentTime > 0.5, null, { timeout: scaled(10_000) })
    await player.locator('video').evaluate((video) => video.pause())
    // The player has taken the pause in: its paused look, controls and all, shown.
    await player.locator('.plyr.plyr--paused').waitFor()
    await readyForPicture(page, '[data-testid="media-preview-video"]')
    await screenshot(page, 'video-player.png')
    await page.keyboard.press('Escape')
    await player.waitFor({ state: 'detached' })
  })

  it('shows a bubble of every kind in a group, with the sender named', async () => {
    await open(`GROUP${GROUP}`)
    await checkEveryKind()
    assert.ok((await page.getByTestId('message-sender').filter({ hasText: '阿九' }).count()) > 0)
    for (const line of [NOTICE, '加入了群聊']) assert.equal(await page.getByTestId('message-system').filter({ hasText: line }).count(), 1, line)
    await scrollList('top')
    await settled()
    await screenshot(page, 'conversation-kinds-group.png')
    await scrollList('bottom')
    await settled()
    await screenshot(page, 'conversation-kinds-group-end.png')
    await expectAccessible(page, 'group conversation')
  })

  it('reads well dark at font scale 1.3', async () => {
    await open(`GROUP${GROUP}`)
    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), themeMode: 'dark', fontScale: 1.3 })
    })
    // The end of the group: the cards, whose own surfaces are likeliest to clash with the dark theme.
    await scrollList('bottom')
    await settled()
    await screenshot(page, 'conversation-kinds-dark.png')
    await expectAccessible(page, 'conversation, dark, font scale 1.3')
    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom(spine.loadUiSettings())
    })
  })

  it('opens the composer emoji panel', async () => {
    await open(`C2C${PEER}`)
    await page.getByTestId('composer-emoji').click()
    const panel = page.getByTestId('emoji-panel')
    await panel.waitFor()
    await page.locator('[data-testid^="emoji-default-"]').first().waitFor()
    await readyForPicture(page, '[data-testid="emoji-panel"]')
    await screenshot(page, 'composer-emoji-panel.png')
    await expectAccessible(page, 'emoji panel')
    await page.keyboard.press('Escape')
    await panel.waitFor({ state: 'detached' })
  })
})
