// Messaging between two clients in Chromium against the stand-in: accounts A ("demo") and
// B ("demo2") sign in through the sign-in view of shells of their own and reach the
// workspace with the chat signed in. Each opens the other's conversation from the list:
// A attaches a picture and a file with the composer's buttons and sends a gift from its
// gift button; B saves the file from its bubble. Dialogs are the shell's own, answered as
// a user would, and files cross the shell's fs plug-in. What the interface refuses before
// asking the service (a muted member's text, a member's mention of everyone, a card sent
// twice) goes through the chat client's test hook. The service is steered only through
// its admin API.
import assert from 'node:assert/strict'
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import { readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, afterEach, before, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { REPO_ROOT, RESULTS_DIR, eventually, scaled } from './harness.mjs'
import { closeStandin, screenshot, signedInShell, suiteStandin, expectToast } from './marketplace.mjs'

const FUND_PASSWORD = '246810'
const GROUP_ID = 'g-e2e-weekend'
const MUTED = '发送失败：你已被禁言，暂不可发言'
const AT_ALL_REFUSED = '仅群主或管理员可 @所有人'
const ROCKET = { id: '3', name: '火箭', priceCents: 52000 }
const ROSE = { id: '1', name: '玫瑰', priceCents: 100 }
const PAYMENT_UNKNOWN = '网络异常，礼物是否送出待确认。再送一次同一份礼物只会确认结果，不会重复扣款'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))

// Keeps every record the page's chat client receives, whole (a download needs its SDK
// message), and gives the page `__attempt(run)`: {ok, value}, or {error, code, reason}
// with the service's own words from the SDK error.
function watchChat() {
  window.__received = []
  // Seen beside the conversation list's own subscription (its pipeline plays rewards).
  const { imService } = window.__quilloChat
  imService.on('messageReceived', (records) => window.__received.push(...records))
  window.__attempt = async (run) => {
    try {
      return { ok: true, value: await run() }
    } catch (error) {
      return { error: error.message, code: error.code ?? null, reason: error.cause?.message ?? '' }
    }
  }
}

// The received records of a type, in a form that crosses into the test.
function received(client, type) {
  return client.page.evaluate(
    (type) =>
      window.__received
        .filter((record) => record.type === type)
        .map(({ messageID, from, type, text, previewText, fileName, fileSize, imageUrl, isServiceWritten }) => ({
          messageID,
          from,
          type,
          text,
          previewText,
          fileName,
          fileSize,
          imageUrl,
          isServiceWritten,
        })),
    type,
  )
}

// The conversation with `peer` chosen in the chats section's list, its composer shown.
async function open(client, peer) {
  await client.page.getByTestId('workspace-nav-chats').click()
  await client.page.getByTestId(`conversation-row-C2C${peer.userId}`).click()
  await client.page.getByTestId('composer-editor').waitFor()
}

// Whether the open conversation draws message `id` as sent (neither sending nor failed).
function drawnSent(client, id) {
  return client.page.evaluate((id) => {
    const row = document.querySelector(`[data-testid="chat-center-pane"] [data-testid="message-row"][data-message-id="${CSS.escape(id)}"]`)
    return row !== null && row.querySelector('[aria-label="发送中"], [aria-label="发送失败"], [data-testid="message-retry"]') === null
  }, id)
}

describe('messaging between two clients in Chromium against the stand-in', { timeout: scaled(240_000) }, () => {
  const shells = []
  let standin
  let files
  let a
  let b

  // What the service holds of A's messages to B of a type, oldest first.
  const sentByA = async (type) => (await standin.chat.messages(a.userId, `C2C${b.userId}`)).filter((m) => m.from === a.userId && m.type === type)

  // A shell signed in through the sign-in view, on the workspace with the chat signed in.
  async function signedInClient(username) {
    let signedIn
    try {
      signedIn = await signedInShell(shells, { username, password: settings.demoPassword, chat: true })
      await signedIn.page.waitForFunction(() => window.__quilloGifts)
    } catch (error) {
      // A failed hook gets no afterEach report.
      const shell = shells.at(-1)
      console.log(shell?.report())
      console.log(await shell?.captureFailure(`sign-in-${username}`))
      throw error
    }
    const { shell, page } = signedIn
    await page.evaluate(watchChat)
    const userId = await page.evaluate(() => window.__quilloChat.imService.getLoginUserId())
    return { shell, page, userId }
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    files = await mkdtemp(join(tmpdir(), 'quillo-messaging-'))
    // B's greeting puts each in the other's conversation list.
    const { accounts } = await standin.state()
    const chatIdOf = (username) => accounts.find((account) => account.username === username).imUserId
    await standin.chat.inject(chatIdOf('demo2'), { conversationType: 'C2C', to: chatIdOf('demo'), type: 'TIMTextElem', payload: { text: '在吗' } })
    a = await signedInClient('demo')
    b = await signedInClient('demo2')
  })
  afterEach(async (t) => {
    for (const shell of shells) await shell.afterEach(t)
  })
  after(async () => {
    await Promise.all(shells.map((shell) => shell.stop()))
    await closeStandin(standin)
    if (files) await rm(files, { recursive: true, force: true })
  })

  it('sends a picture and a 3 MB file picked through the composer; the receiver saves the file from its bubble', async () => {
    const rgb = Buffer.alloc(64 * 48 * 3)
    for (let i = 0; i < rgb.length; i += 3) rgb.set([0x4f, 0x7c, (i / 3) % 256], i)
    const picture = join(files, 'team-photo.png')
    await writeFile(picture, encodePng(64, 48, rgb))
    const bytes = Buffer.alloc(3 * 1024 * 1024)
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + (i >> 10)) & 0xff
    const document = join(files, 'match-notes.bin')
    await writeFile(document, bytes)

    // A picks each with the composer's button through the shell's open dialog (the read
    // crosses the fs plug-in) and sends it; A's view draws the service's message as sent.
    await open(a, b)
    const send = async (kind, path) => {
      const since = a.shell.messages.length
      await a.page.getByTestId(`composer-${kind}`).click()
      const dialog = await a.shell.answerDialog(path, { since })
      assert.equal(dialog.type, 'open')
      await a.page.getByTestId(`composer-attachment-${kind}`).waitFor()
      await a.page.getByTestId('composer-send').click()
      const type = { image: 'TIMImageElem', file: 'TIMFileElem' }[kind]
      const [message] = await eventually(
        () => sentByA(type),
        (list) => list.length === 1,
        `A's ${kind} at the service`,
        { timeout: 20_000 },
      )
      await eventually(
        () => drawnSent(a, message.ID),
        (sent) => sent,
        `A's ${kind} drawn as sent`,
      )
      return message
    }
    await send('image', picture)
    const sentFile = await send('file', document)
    assert.deepEqual([sentFile.payload.fileName, sentFile.payload.fileSize], ['match-notes.bin', bytes.length])

    const [image] = await eventually(
      () => received(b, 'TIMImageElem'),
      (list) => list.length === 1,
      'the picture at B',
    )
    assert.equal(image.from, a.userId)
    assert.match(image.imageUrl, /^http:\/\/127\.0\.0\.1:\d+\//)
    const picturePixels = await b.page.evaluate(async (url) => {
      const image = new Image()
      image.src = url
      await image.decode()
      return [image.naturalWidth, image.naturalHeight]
    }, image.imageUrl)
    assert.deepEqual(picturePixels, [64, 48])
    const [file] = await eventually(
      () => received(b, 'TIMFileElem'),
      (list) => list.length === 1,
      'the file at B',
    )
    assert.deepEqual([file.fileName, file.fileSize], ['match-notes.bin', bytes.length])

    // B saves it from its bubble: the shell's save dialog answers a path, the fs plug-in
    // writes the bytes.
    await open(b, a)
    const target = join(files, 'saved-notes.bin')
    const since = b.shell.messages.length
    await b.page.locator(`[data-message-id="${file.messageID}"]`).getByTestId('bubble-file').click()
    const popover = b.page.getByTestId('file-download')
    await popover.waitFor()
    assert.equal((await popover.getByTestId('file-download-name').textContent()).trim(), 'match-notes.bin')
    await popover.getByTestId('file-download-start').click()
    const dialog = await b.shell.answerDialog(target, { since })
    assert.deepEqual([dialog.type, dialog.defaultPath], ['save', 'match-notes.bin'])
    await b.page.waitForFunction(() => document.querySelector('[data-testid="file-download"]')?.dataset.stage === 'success')
    assert.ok((await readFile(target)).equals(bytes), 'the saved file differs from the sent one')
  })

  it('keeps a muted member and a member mentioning everyone out of the group', async () => {
    // Group creation is the marketplace's; A owns the group with B as a member.
    await standin.chat.createGroup({ groupID: GROUP_ID, name: '周末上分车队', type: 'Public', ownerID: a.userId, memberList: [{ userID: b.userId }] })
    const group = { conversationID: `GROUP${GROUP_ID}`, kind: 'group' }
    const say = (client, request) =>
      client.page.evaluate((request) => window.__attempt(() => window.__quilloChat.imService.sendTextMessage(request).then((record) => record.text)), request)

    assert.deepEqual(await say(b, { ...group, text: '大家好' }), { ok: true, value: '大家好' })
    const mute = (seconds) =>
      a.page.evaluate(
        ([id, user, seconds]) => window.__attempt(() => window.__quilloChat.imService.muteGroupMember(id, user, seconds)),
        [GROUP_ID, b.userId, seconds],
      )
    assert.equal((await mute(600)).ok, true)
    assert.equal((await say(b, { ...group, text: '让我说句话' })).error, MUTED)
    assert.equal((await mute(0)).ok, true)

    // The service refuses a member's mention of everyone in its own words; the chat client
    // reports the refusal as a missing right. The owner's goes out.
    const everyone = await say(b, { ...group, text: '集合了', atUserList: [], atAll: true })
    assert.deepEqual({ code: everyone.code, reason: everyone.reason }, { code: 10007, reason: AT_ALL_REFUSED })
    assert.equal(everyone.error, '你没有执行该操作的权限')
    assert.deepEqual(await say(a, { ...group, text: '今晚八点集合', atUserList: [], atAll: true }), { ok: true, value: '今晚八点集合' })
  })

  it('sends a gift through the picker with the fund password: one debit, one verified card, a reward at B', async () => {
    // A's fund password, through the stand-in's admin switch.
    await standin.setAccountSecurity('demo', { fundPassword: FUND_PASSWORD })
    const balance = await standin.gifts.balance('demo')

    await open(a, b)
    await a.page.getByTestId('composer-gift').click()
    const cell = a.page.getByTestId(`gift-cell-${ROCKET.id}`)
    await cell.waitFor()
    await a.page.waitForFunction(() => [...document.querySelectorAll('.gift-cell img')].every((image) => image.complete && image.naturalWidth > 0))
    await screenshot(a.page, 'messaging-gift-picker.png')

    await cell.click()
    const password = a.page.getByTestId('fund-password-input')
    await password.fill(FUND_PASSWORD)
    await screenshot(a.page, 'messaging-gift-fund-password.png')
    await a.page.getByTestId('fund-password-submit').click()
    await a.page.getByTestId('gift-picker').waitFor({ state: 'detached' })
    // Delivered: the card named after the gift went out once, and A's view draws it sent.
    const [sentCard] = await eventually(
      () => sentByA('TIMCustomElem'),
      (list) => list.length === 1,
      'the gift card at the service',
    )
    assert.equal(sentCard.payload.description, `[礼物] ${ROCKET.name}`)
    await eventually(
      () => drawnSent(a, sentCard.ID),
      (sent) => sent,
      'the gift card drawn as sent at A',
    )
    assert.equal(await standin.gifts.balance('demo'), balance - ROCKET.priceCents)

    // B gets the card as the service vouched for it, and plays its reward.
    const [card] = await eventually(
      () => received(b, 'TIMCustomElem'),
      (list) => list.length === 1,
      'the gift card at B',
    )
    assert.deepEqual([card.from, card.previewText, card.isServiceWritten], [a.userId, `[礼物] ${ROCKET.name}`, true])
    // B's conversation list plays the reward as the card arrives.
    await b.page.getByTestId('reward-overlay').waitFor()
    await b.page.getByTestId('reward-headline').waitFor()
    assert.equal((await b.page.getByTestId('reward-headline').textContent()).trim(), `演示玩家 送出了 ${ROCKET.name}`)
    // Its picture (or movie) on the stage before the picture is taken.
    await b.page.waitForFunction(() => {
      const stage = document.querySelector('[data-testid="reward-stage"]')
      const picture = stage?.querySelector('img')
      return picture ? picture.complete && picture.naturalWidth > 0 : Boolean(stage?.querySelector('canvas, svg'))
    })
    await screenshot(b.page, 'messaging-gift-reward.png')

    // The same card sent again earns nothing: the payment vouched for one card, and no second debit.
    const again = await a.page.evaluate(
      ([to, data]) =>
        window.__attempt(() =>
          window.__quilloChat.imService
            .sendGiftMessage({ conversationID: `C2C${to}`, kind: 'c2c', customElemData: data, summary: '[礼物] 火箭' })
            .then((r) => r.type),
        ),
      [b.userId, sentCard.payload.data],
    )
    assert.deepEqual(again, { ok: true, value: 'TIMCustomElem' })
    const [, copy] = await eventually(
      () => received(b, 'TIMCustomElem'),
      (list) => list.length === 2,
      'the second card at B',
    )
    assert.equal(copy.isServiceWritten, false)
    assert.equal(
      await b.page.evaluate((id) => window.__quilloGifts.playRewardOf(window.__received.find((record) => record.messageID === id)), copy.messageID),
      false,
    )
    assert.equal(await standin.gifts.balance('demo'), balance - ROCKET.priceCents)

    for (const name of ['messaging-gift-picker.png', 'messaging-gift-fund-password.png', 'messaging-gift-reward.png']) {
      await copyFile(join(RESULTS_DIR, name), join(REPO_ROOT, 'docs', 'screenshots', name))
    }
  })

  // A's fund password is the one the gift above set.
  it('pays a gift whose answers timed out once, says so, and delivers its card once', async () => {
    const balance = await standin.gifts.balance('demo')
    const cardsAtB = (await received(b, 'TIMCustomElem')).length
    const sent = (await sentByA('TIMCustomElem')).length
    // A gives up on an answer sooner than its usual 20 s; the service answers later still.
    const patience = await a.page.evaluate(() => window.__quilloApi.http.defaults.timeout)
    const shortPatience = Math.min(scaled(2000), 25_000)
    await a.page.evaluate((ms) => (window.__quilloApi.http.defaults.timeout = ms), shortPatience)
    const payRose = async () => {
      await a.page.getByTestId(`gift-cell-${ROSE.id}`).click()
      await a.page.getByTestId('fund-password-input').fill(FUND_PASSWORD)
      await a.page.getByTestId('fund-password-submit').click()
    }
    try {
      // The payment and the client's own second ask both lose their answers: each comes
      // back only after A gave up (twice A's patience stays within the stand-in's minute).
      await standin.gifts.loseAnswers('demo', { mode: 'delay', delayMs: shortPatience * 2, count: 2 })
      await a.page.getByTestId('composer-gift').click()
      await payRose()
      await expectToast(a.page, 'error', PAYMENT_UNKNOWN)
      assert.equal(await standin.gifts.balance('demo'), balance - ROSE.priceCents)
      // Tried again: the same purchase, settled by the first payment's answer.
      await payRose()
      await a.page.getByTestId('gift-picker').waitFor({ state: 'detached' })
    } finally {
      await a.page.evaluate((ms) => (window.__quilloApi.http.defaults.timeout = ms), patience)
    }
    const cards = await eventually(
      () => sentByA('TIMCustomElem'),
      (list) => list.length === sent + 1,
      'the rose card at the service',
    )
    assert.equal(cards.at(-1).payload.description, `[礼物] ${ROSE.name}`)
    const atB = await eventually(
      () => received(b, 'TIMCustomElem'),
      (list) => list.length === cardsAtB + 1,
      'the rose card at B',
    )
    assert.deepEqual([atB.at(-1).previewText, atB.at(-1).isServiceWritten], [`[礼物] ${ROSE.name}`, true])
    assert.equal(await standin.gifts.balance('demo'), balance - ROSE.priceCents)
  })

  // A's fund password is the one the first gift set.
  it('settles a paid gift whose card failed once and went out from its bubble: one card drawn, nothing left to resend', async () => {
    const sent = (await sentByA('TIMCustomElem')).length
    // A's rose cards drawn in the open conversation.
    const roseCards = () =>
      a.page.evaluate(
        (name) =>
          [...document.querySelectorAll('[data-testid="chat-center-pane"] [data-testid="message-row"] .qb-card-icon.gift')].filter((icon) =>
            icon.closest('[data-testid="message-row"]').textContent.includes(name),
          ).length,
        ROSE.name,
      )
    await open(a, b)
    const before = await roseCards()
    await standin.chat.setSwitch('sendMessage', { code: 2999, message: '服务繁忙' })
    try {
      await a.page.getByTestId('composer-gift').click()
      await a.page.getByTestId(`gift-cell-${ROSE.id}`).click()
      await a.page.getByTestId('fund-password-input').fill(FUND_PASSWORD)
      await a.page.getByTestId('fund-password-submit').click()
      await a.page.getByTestId('gift-picker-undelivered').waitFor()
      await a.page.getByTestId('gift-picker-close').click()
      await a.page.getByTestId('gift-picker').waitFor({ state: 'detached' })
    } finally {
      await standin.chat.setSwitch('sendMessage', null)
    }
    // The failed card is retried from its own bubble and goes out.
    await a.page.getByTestId('message-retry').last().click()
    await eventually(
      () => sentByA('TIMCustomElem'),
      (list) => list.length === sent + 1,
      'the retried rose card at the service',
    )
    await a.page.getByTestId('message-retry').waitFor({ state: 'detached' })

    // The picker has nothing left to resend, so the card cannot go out a second time.
    await a.page.getByTestId('composer-gift').click()
    await a.page.getByTestId(`gift-cell-${ROSE.id}`).waitFor()
    assert.equal(await a.page.getByTestId('gift-picker-undelivered').count(), 0)
    await a.page.getByTestId('gift-picker-close').click()
    await a.page.getByTestId('gift-picker').waitFor({ state: 'detached' })
    assert.equal(await roseCards(), before + 1)
    assert.equal((await sentByA('TIMCustomElem')).length, sent + 1)
  })

  it('ran without page errors or lost deliveries', () => {
    for (const shell of shells) {
      assert.deepEqual(shell.deliveryErrors, [])
      assert.deepEqual(
        shell.pageLog.filter((line) => / pageerror: /.test(line)),
        [],
      )
    }
  })
})
