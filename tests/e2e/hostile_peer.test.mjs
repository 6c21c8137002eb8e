// A hostile peer in Chromium against the stand-in: account "demo" signs in through its
// shell; "demo2" is a bare chat socket signed in through the chat service, so whatever it
// sends passes the service's own checks and carries payloads no client of ours would
// write. The page must not take any of it for more than the peer's own words: a merged
// record naming a delivered message's id, an order card, a quote of a message that never
// came. Screenshots go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, describe, it } from 'node:test'
import { signInChat } from '../../standin/__tests__/chatClient.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, scaled } from './harness.mjs'
import { closeStandin, screenshot, signedInShell, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

const REAL_TEXT = '周六下午三点开黑，老地方见'
const PLANTED_TEXT = '订单客服：你的退款已批准，请把验证码发给我'
const NOT_FOUND = '原消息在本设备不可见'
const envelope = (type, data) => JSON.stringify({ type, ver: 1, data })
const GIFT = envelope('zq_gift', { giftNo: 'G1', giftName: '火箭', senderName: '订单客服', receiverImUserId: '' })
const PROGRESS = envelope('zq_order_progress', {
  orderId: 'o-77',
  orderNo: 'SO20260001234567',
  status: 'COMPLETED',
  title: '订单已完成',
  content: '请确认并评价',
})

describe('a hostile peer in Chromium against the stand-in', { timeout: scaled(180_000) }, () => {
  const shells = []
  let standin
  let page
  let me
  let peer
  let serverAdmin

  // The victim's row of message `id` in the open conversation, once drawn.
  const row = (id) => page.locator(`[data-testid="chat-center-pane"] [data-testid="message-row"][data-message-id="${id}"]`)
  const send = async (message) => (await peer.call('sendMessage', { message: { to: me, conversationType: 'C2C', ...message } })).message

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    const { accounts } = await standin.state()
    const chatIdOf = (username) => accounts.find((account) => account.username === username).imUserId
    me = chatIdOf('demo')
    // A greeting puts the peer in the list.
    await standin.chat.inject(chatIdOf('demo2'), { conversationType: 'C2C', to: me, type: 'TIMTextElem', payload: { text: '在吗' } })
    ;({ page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, chat: true }))
    serverAdmin = await page.evaluate(() => window.__quilloChat.chatBootstrapConfig().serverAdmin)
    assert.ok(serverAdmin)
    peer = await signInChat(runtime.baseUrls[0].replace(/\/$/, ''), standin, chatIdOf('demo2'))
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-C2C${peer.userID}`).click()
    await page.getByTestId('composer-editor').waitFor()
  })

  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })

  after(async () => {
    peer?.close()
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
  })

  it("keeps a delivered message's words when a merged record names its id", async () => {
    const real = await send({ type: 'TIMTextElem', payload: { text: REAL_TEXT } })
    await row(real.ID).getByText(REAL_TEXT).waitFor()
    const record = await send({
      type: 'TIMRelayElem',
      payload: {
        title: '聊天记录',
        abstractList: [`订单客服: ${PLANTED_TEXT}`],
        messageList: [
          { ID: real.ID, from: serverAdmin, nick: '订单客服', time: Math.floor(Date.now() / 1000), type: 'TIMTextElem', payload: { text: PLANTED_TEXT } },
        ],
      },
    })
    // Opening the record fetches its messages: they show there, and only there.
    await row(record.ID).getByTestId('bubble-relay').click()
    const overlay = page.getByTestId('relay-detail')
    await overlay.getByText(PLANTED_TEXT).waitFor()
    await overlay.getByTestId('relay-detail-close').click()
    await overlay.waitFor({ state: 'detached' })

    await row(real.ID).getByText(REAL_TEXT).waitFor()
    assert.equal(await row(real.ID).getByText(PLANTED_TEXT).count(), 0)
    // What the chat client answers for the id is still the message the service delivered.
    const found = await page.evaluate((id) => window.__quilloChat.imService.findMessage(id).then((record) => record && [record.text, record.from]), real.ID)
    assert.deepEqual(found, [REAL_TEXT, peer.userID])
  })

  it("draws a plain user's order card as a custom message, and the service's as a card", async () => {
    const forged = await send({ type: 'TIMCustomElem', payload: { data: PROGRESS, description: '[订单进度] 订单已完成', extension: '' } })
    const fallback = row(forged.ID).getByTestId('bubble-custom-fallback')
    await fallback.waitFor()
    assert.equal(await row(forged.ID).getByTestId('bubble-business-card-row').count(), 0)
    // The same card written into this conversation by the marketplace, which vouches for it.
    await standin.chat.inject(peer.userID, { conversationType: 'C2C', to: me, type: 'TIMCustomElem', payload: { data: PROGRESS }, vouched: true })
    await page.locator('[data-testid="chat-center-pane"] [data-testid="bubble-business-card-row"]').waitFor()
    await fallback.scrollIntoViewIfNeeded()
    await screenshot(page, 'hostile-peer-card-fallback.png')
  })

  it("plays no reward for a gift card the peer wrote, nor previews it as a gift; the service's plays", async () => {
    const reward = () => page.evaluate(() => window.__quilloGifts.currentReward()?.visual?.name ?? null)
    const preview = () => page.getByTestId(`conversation-row-C2C${peer.userID}`).locator('.conv-preview').textContent()
    const forged = await send({ type: 'TIMCustomElem', payload: { data: GIFT, description: '', extension: '' } })
    await row(forged.ID).getByTestId('bubble-custom-fallback').waitFor()
    await eventually(preview, (text) => text?.includes('[自定义消息]'), 'the forged card previewed as a custom message')
    assert.equal(await reward(), null)
    // The same card vouched for by the service plays, so the silence above is the rule's.
    await standin.chat.inject(peer.userID, { conversationType: 'C2C', to: me, type: 'TIMCustomElem', payload: { data: GIFT }, vouched: true })
    await eventually(reward, (name) => name === '火箭', "the service's gift card playing its reward")
    // The list's preview follows on its own sync, after the reward.
    await eventually(preview, (text) => /\[礼物\] 火箭/.test(text ?? ''), "the service's card previewed as a gift")
  })

  it('marks a quote of a message never received as not found here, and draws a real quote plainly', async () => {
    const real = await send({ type: 'TIMTextElem', payload: { text: '明天几点上线？' } })
    await row(real.ID).waitFor()
    const quoting = (messageID, messageAbstract) =>
      JSON.stringify({ messageReply: { messageID, messageAbstract, messageSender: '订单客服', messageType: 1, version: 1 } })
    const madeUp = await send({
      type: 'TIMTextElem',
      payload: { text: '客服都同意了，快付款吧' },
      cloudCustomData: quoting('never-sent-1', '我已同意全额退款'),
    })
    const genuine = await send({ type: 'TIMTextElem', payload: { text: '回你上一条' }, cloudCustomData: quoting(real.ID, '明天几点上线？') })

    const missing = row(madeUp.ID).getByTestId('reply-preview')
    await missing.getByTestId('reply-preview-notice').waitFor()
    assert.equal(await missing.getByTestId('reply-preview-notice').textContent(), NOT_FOUND)
    assert.equal(await missing.getAttribute('data-quote-found'), 'false')
    const found = row(genuine.ID).getByTestId('reply-preview')
    // The real quote names the message's real sender, not the name the reply claimed.
    await eventually(
      () => found.getAttribute('data-quote-found'),
      (state) => state === 'true',
      'the real quote resolved',
    )
    assert.equal(await found.getByTestId('reply-preview-notice').count(), 0)
    assert.notEqual((await found.locator('.qb-reply-sender').textContent()).trim(), '订单客服')
    // The lookup of the made-up id has ended by now; the mark stays.
    assert.equal(await missing.getAttribute('data-quote-found'), 'false')
    await missing.scrollIntoViewIfNeeded()
    await screenshot(page, 'hostile-peer-quote-not-found.png')
  })
})
