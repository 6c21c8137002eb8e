// The message bubbles and media viewers in Chromium against the stand-in: a peer's
// conversation with a message of every kind is seeded through the chat service's admin
// API, read back through the page's chat client and drawn by the bubble renderer (through
// the chat area's test mount until the conversation view draws them). The picture
// preview opens and closes with Escape, a file is saved through the shell's dialog, the
// link card comes from the shell's link preview of a stand-in page, and the HEVC clip
// gets a decision and a clear state rather than a black box.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { KINDS, LINK_TITLE, MARKUP, FORGED_REPLY_TEXT, REPLY_TEXT, seedEveryKind } from './bubbleKinds.mjs'
import { closeStandin, readyForPicture, screenshot, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'
import { scaled } from './harness.mjs'

const PEER = 'bubble_peer'
// The chat area's test mount, the column the bubbles are drawn in.
const HOST = '[data-testid="bubbles-test-host"]'

describe('message bubbles and media viewers', { timeout: scaled(180_000) }, () => {
  const settings = settingsFromEnv()
  // The runtime configuration the build scrambled (the line and the chat socket).
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const shells = []
  let standin
  let page
  let shell
  let downloads

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    downloads = await mkdtemp(join(tmpdir(), 'quillo-bubbles-'))
    ;({ shell, page } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword }))
    await page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(15_000) })
    const me = await page.evaluate(() => window.__quilloSpine.storage.get('im_user_id'))
    const origin = new URL(runtime.baseUrls[0]).origin
    await standin.chat.addUsers([{ userID: PEER, nick: '阿九' }])
    const seeded = await seedEveryKind(standin, { from: PEER, to: me, origin })

    // The conversation as the chat client reads it, oldest first, drawn by the renderer.
    const count = await page.evaluate(async (peer) => {
      const { imService, bubbles } = window.__quilloChat
      const records = []
      let cursor = ''
      for (let page = 0; page < 10; page++) {
        const result = await imService.getMessageList(`C2C${peer}`, cursor)
        records.push(...result.list)
        if (result.finished || !result.nextCursor) break
        cursor = result.nextCursor
      }
      records.sort((a, b) => a.timestampMs - b.timestampMs || a.sequence - b.sequence)
      return bubbles.mount(records, { conversationKind: 'c2c', showSenderName: true })
    }, PEER)
    assert.equal(count, seeded)
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
    await rm(downloads, { recursive: true, force: true })
  })

  it('draws a bubble of every kind, text as typed with its emoji, links and phone', async () => {
    for (const kind of KINDS) assert.ok((await page.getByTestId(`bubble-${kind}-row`).count()) >= 1, `no ${kind} bubble`)
    const typed = page.getByTestId('bubble-text').filter({ hasText: '<script>' })
    assert.equal((await typed.locator('.qb-text-body').textContent()).trim(), MARKUP)
    assert.equal(await typed.locator('b, script').count(), 0)

    const first = page.getByTestId('bubble-text').filter({ hasText: '周六开黑' })
    assert.equal(await first.locator('img.qb-emoji').getAttribute('alt'), '[e:001]')
    const hrefs = await first.getByTestId('bubble-link').evaluateAll((links) => links.map((link) => [link.dataset.linkKind, link.getAttribute('href')]))
    assert.deepEqual(
      hrefs.map(([kind]) => kind),
      ['url', 'phone'],
    )
    assert.equal(hrefs[1][1], 'tel:13800138000')

    // The quote names the picture until the chat client finds it among the loaded messages.
    const quote = page.getByTestId('bubble-text-row').filter({ hasText: REPLY_TEXT }).getByTestId('reply-preview')
    assert.match(await quote.textContent(), /阿九[\s\S]*图片/)
    // The made-up quote shows the picture and its real sender, not the quoting words.
    const forgedQuote = page.getByTestId('bubble-text-row').filter({ hasText: FORGED_REPLY_TEXT }).getByTestId('reply-preview')
    assert.match(await forgedQuote.textContent(), /阿九[\s\S]*图片/)
    assert.doesNotMatch(await forgedQuote.textContent(), /客服|5000/)
    assert.match(await page.getByTestId('bubble-wallet').first().textContent(), /周末快乐/)
    assert.match(await page.getByTestId('bubble-system').textContent(), /群公告：周六比赛改到晚九点/)
  })

  it('shows the link card the shell read from the linked page', async () => {
    const title = page.getByTestId('bubble-link-card-title')
    await page.waitForFunction((expected) => document.querySelector('[data-testid="bubble-link-card-title"]')?.textContent.trim() === expected, LINK_TITLE, {
      timeout: scaled(15_000),
    })
    assert.equal((await title.textContent()).trim(), LINK_TITLE)
    // The card's icon is the one the page names, read by the shell, from the page's server.
    const icon = new URL(await page.getByTestId('bubble-link-card').locator('img').getAttribute('src'))
    assert.equal(icon.pathname, '/media/photo-480x300.jpg')
    assert.ok(['127.0.0.1', 'localhost'].includes(icon.hostname) || icon.hostname.endsWith('.localhost'), icon.href)
    // Tall enough for every bubble at once.
    const viewport = page.viewportSize()
    await page.setViewportSize({ width: 1000, height: 2350 })
    // The bubbles that came into view load their pictures first.
    await readyForPicture(page, HOST)
    await screenshot(page, 'bubbles.png')
    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom({ ...spine.loadUiSettings(), themeMode: 'dark', fontScale: 1.3 })
    })
    await readyForPicture(page, HOST)
    await screenshot(page, 'bubbles-dark.png')
    await page.evaluate(() => {
      const spine = window.__quilloSpine
      spine.applyUiSettingsToDom(spine.loadUiSettings())
    })
    await page.setViewportSize(viewport)
  })

  it('opens the picture preview and closes it with Escape', async () => {
    await page.getByTestId('bubble-image').click()
    const preview = page.getByTestId('media-preview')
    await preview.waitFor()
    await page.waitForFunction(() => document.querySelector('[data-testid="media-preview-image"]')?.naturalWidth === 480)
    await screenshot(page, 'media-preview.png')
    await page.keyboard.press('Escape')
    await preview.waitFor({ state: 'detached' })
  })

  it('saves a file where the user chooses through the download popover', async () => {
    const since = shell.messages.length
    await page.getByTestId('bubble-file').click()
    const popover = page.getByTestId('file-download')
    await popover.waitFor()
    assert.equal((await popover.getByTestId('file-download-name').textContent()).trim(), '战绩截图.jpg')
    assert.equal((await popover.getByTestId('file-download-title').textContent()).trim(), '文件大小 6.2 KB')
    await popover.getByTestId('file-download-start').click()
    const target = join(downloads, '战绩截图.jpg')
    const dialog = await shell.answerDialog(target, { since })
    assert.equal(dialog.type, 'save')
    await page.waitForFunction(() => document.querySelector('[data-testid="file-download"]')?.dataset.stage === 'success', null, { timeout: scaled(10_000) })
    const saved = await readFile(target)
    const served = await (await fetch(`${new URL(runtime.baseUrls[0]).origin}/media/clip-poster.jpg`)).arrayBuffer()
    assert.ok(saved.equals(Buffer.from(served)))
    await popover.waitFor({ state: 'detached', timeout: scaled(5000) })
  })

  it('decides how the HEVC clip plays and never leaves a black box', async () => {
    const native = await page.evaluate(() => document.createElement('video').canPlayType('video/mp4; codecs="hvc1.1.6.L93.B0"'))
    await page.getByTestId('bubble-video').click()
    const video = page.getByTestId('media-preview-video')
    await video.waitFor()
    await page.waitForFunction(() => document.querySelector('[data-testid="media-preview-video"]')?.dataset.mode, null, { timeout: scaled(5000) })
    const mode = await video.getAttribute('data-mode')
    if (native === 'probably') {
      assert.equal(mode, 'native')
    } else {
      assert.equal(mode, 'software')
      // The HEVC player either shows the picture or says the playback failed.
      await page.waitForFunction(() => ['ready', 'error'].includes(document.querySelector('[data-testid="hevc-player"]')?.dataset.phase), null, {
        timeout: scaled(12_000),
      })
      const phase = await page.getByTestId('hevc-player').getAttribute('data-phase')
      if (phase === 'error') assert.equal((await page.getByTestId('hevc-player-failed').textContent()).trim(), '视频播放失败')
    }
    await page.keyboard.press('Escape')
    await video.waitFor({ state: 'detached' })
  })
})
