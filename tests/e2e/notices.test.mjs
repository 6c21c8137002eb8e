// The notice sheets in Chromium against the stand-in: announcements the operator
// publishes (banners on top, reading one lowers the unread count), the blackroom with a
// record, and a filed report that shows its result in "我的举报" once the operator
// handled it. Screenshots go to test-results/e2e/ (copies are kept in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'
import { closeStandin, readyForPicture, screenshot, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const origin = new URL(runtime.baseUrls[0]).origin

// The sheet on top is the screen a check reads; the section under its mask is another's.
const SHEET = { include: '[data-testid="detail-sheet-host"]' }

// A plain picture of one colour, as the screenshot a report needs.
const picture = (width, height, rgb) =>
  encodePng(
    width,
    height,
    Buffer.alloc(width * height * 3).map((_, i) => rgb[i % 3]),
  )

const sheetTitle = (page) => page.getByTestId('detail-sheet-title').textContent()
const entryBadge = (page) => page.getByTestId('system-entry-announcements').locator('.conv-entry-badge').textContent()

describe('the notice sheets in Chromium against the stand-in', { timeout: scaled(170_000) }, () => {
  let standin
  let shells = []

  // Signed in, with the workspace (and its sheet host) listening.
  async function signedIn(username) {
    const { shell, page } = await signedInShell(shells, { username, password: settings.demoPassword })
    await page.getByTestId('workspace-section-masters').waitFor()
    return { shell, page }
  }

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  it('opens the announcements from the conversation list; reading one lowers the unread count', async () => {
    await standin.listBadges.setAnnouncements([])
    for (const title of ['服务费调整说明', '账号安全提醒', '春节客服值班安排'])
      await standin.publishAnnouncement({
        title,
        contentHtml: `<h2>${title}</h2><p>详情请见 <a href="https://help.example.test/notice">帮助中心</a>。</p><ul><li>第一条</li><li>第二条</li></ul>`,
      })
    const banners = []
    for (const [title, cover] of [
      ['周年庆典 · 全场陪玩八折', 'photo-480x300.jpg'],
      ['新手陪练指南', 'clip-poster.jpg'],
    ])
      banners.push(await standin.publishAnnouncement({ title, contentHtml: `<p>${title}</p>`, coverUrl: `${origin}/media/${cover}` }))

    const { page } = await signedIn('demo')
    await page.getByTestId('workspace-nav-chats').click()
    await eventually(
      () => entryBadge(page).catch(() => ''),
      (text) => text === '5',
      'five unread announcements on the entry',
    )
    await page.getByTestId('system-entry-announcements').click()
    await page.getByTestId('announcement-banner').waitFor()
    assert.equal(await sheetTitle(page), '平台公告')
    // A banner is not listed again below.
    const rows = page.getByTestId('announcement-row')
    assert.deepEqual(await rows.locator('.notice-row-title').allTextContents(), ['春节客服值班安排', '账号安全提醒', '服务费调整说明'])
    assert.equal(await page.getByTestId('announcement-unread').count(), 3)
    await page.locator('.banner-dot').first().click()
    await readyForPicture(page)
    await screenshotThemes(page, 'announcement-list')
    await expectAccessible(page, 'announcement list', SHEET)

    await rows.first().click()
    await page.getByTestId('announcement-body').waitFor()
    await eventually(
      () => sheetTitle(page),
      (title) => title === '春节客服值班安排',
      'the announcement title on the sheet',
    )
    // The frame runs no script, whatever the document says.
    assert.equal(await page.getByTestId('announcement-body').getAttribute('sandbox'), 'allow-same-origin')
    const frame = page.frameLocator('[data-testid="announcement-body"]')
    await frame.locator('a', { hasText: '帮助中心' }).waitFor()
    await readyForPicture(page)
    await screenshotThemes(page, 'announcement-detail')
    await expectAccessible(page, 'announcement detail', SHEET)

    await page.getByTestId('detail-sheet-back').click()
    await eventually(
      () => page.getByTestId('announcement-unread').count(),
      (count) => count === 2,
      'the read announcement no longer marked',
    )
    await page.getByTestId('detail-sheet-close').click()
    await eventually(
      () => entryBadge(page),
      (text) => text === '4',
      'one unread fewer on the entry',
    )
    assert.ok(banners.every((banner) => banner.id))
  })

  it('lists the blackroom and opens a record with its facts', async () => {
    await standin.reports.addBlackroom({
      username: 'demo2',
      scope: 'COMMUNITY',
      reasonLabel: '发布广告引流',
      reasonDetail: '多次在动态中发布站外联系方式',
      banDurationCode: '15d',
    })
    const { page } = await signedIn('demo')
    // The market's ticker names the newest record; a press opens the list.
    const ticker = page.getByTestId('workspace-section-masters').getByTestId('masters-blackroom-ticker')
    await ticker.filter({ hasText: '发布广告引流' }).waitFor()
    await ticker.click()
    const first = page.getByTestId('blackroom-row').first()
    await first.waitFor()
    assert.match(await first.textContent(), /de\*\*\*.*受限：发布广告引流.*多次在动态中发布站外联系方式.*15 天/s)
    await readyForPicture(page)
    await screenshotThemes(page, 'blackroom-list')
    await expectAccessible(page, 'blackroom list', SHEET)

    // Arrows move among the records; Enter opens one.
    const focusedRecord = () => page.evaluate(() => document.activeElement?.dataset.recordId ?? '')
    const ids = await page.getByTestId('blackroom-row').evaluateAll((rows) => rows.map((row) => row.dataset.recordId))
    await first.focus()
    await page.keyboard.press('ArrowDown')
    assert.equal(await focusedRecord(), ids[1])
    await page.keyboard.press('ArrowUp')
    assert.equal(await focusedRecord(), ids[0])
    await page.keyboard.press('Enter')
    const facts = page.getByTestId('blackroom-facts')
    await facts.waitFor()
    assert.match(await facts.textContent(), /范围社区功能.*受限功能发布广告引流.*期限15 天/s)
    assert.equal(await sheetTitle(page), '小黑屋')
    await readyForPicture(page)
    await screenshotThemes(page, 'blackroom-detail')
    await expectAccessible(page, 'blackroom record', SHEET)
  })

  it('shows a filed report in "我的举报", and its result once the operator handled it', async () => {
    const { page } = await signedIn('demo')
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('zq:open-report-dialog', { detail: { sceneType: 'CHAT', conversationId: 'C2C-e2e' } })))
    await page.getByTestId('report-dialog').waitFor()
    await page.getByTestId('report-target-input').fill('demo2')
    await page.getByTestId('report-target-search').click()
    await page.getByTestId('report-target').waitFor()
    await page.getByTestId('report-dialog').locator('.report-reason', { hasText: '辱骂骚扰' }).click()
    await page.getByTestId('report-content').fill('连续发送辱骂消息')
    await page.getByTestId('report-shot-file').setInputFiles([{ name: 'chat.png', mimeType: 'image/png', buffer: picture(240, 160, [59, 130, 246]) }])
    await page.waitForFunction(() => document.querySelector('[data-testid="report-shot"]')?.classList.contains('done'))
    await page.getByTestId('report-submit').click()
    await page.getByTestId('report-done').waitFor()
    await page.getByTestId('report-done-my-reports').click()
    await page.getByTestId('report-dialog').waitFor({ state: 'detached' })
    const filed = await standin.reports.last()

    const row = page.locator(`[data-testid="my-report-row"][data-report-id="${filed.id}"]`)
    await row.waitFor()
    assert.equal(await sheetTitle(page), '我的举报')
    assert.equal((await row.getByTestId('my-report-status').textContent()).trim(), '待审核')
    assert.match(await row.textContent(), /辱骂骚扰.*· demo2/s)
    await readyForPicture(page)
    await screenshotThemes(page, 'my-reports')
    await expectAccessible(page, 'my reports', SHEET)

    await standin.reports.decide(filed.id, { status: 'APPROVED', resultAction: 'BAN', banDurationCode: '7d', publicReply: '经核实，对方已被封禁。' })
    await row.click()
    const result = page.getByTestId('report-result')
    await result.waitFor()
    assert.equal(await sheetTitle(page), '举报详情')
    assert.match(await result.textContent(), /举报已核实.*处理结果：封禁7 天.*经核实，对方已被封禁。/s)
    await readyForPicture(page)
    await screenshotThemes(page, 'report-detail')
    await expectAccessible(page, 'report detail', SHEET)

    // The "me" section's page reads the handled report.
    await page.getByTestId('detail-sheet-close').click()
    await page.getByTestId('detail-sheet-host').waitFor({ state: 'detached' })
    await page.getByTestId('me-rail-reports').click()
    const pageRow = page.locator(`[data-testid="me-pane"] [data-report-id="${filed.id}"] [data-testid="my-report-status"]`)
    await eventually(
      () => pageRow.textContent().catch(() => ''),
      (text) => text.trim() === '已核实',
      'the handled report on the page',
    )
    await readyForPicture(page)
    await screenshot(page, 'me-reports.png')
    await expectAccessible(page, 'my reports page', { include: '[data-testid="me-pane"]' })
  })
})
