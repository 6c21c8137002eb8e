// The community with two clients against the stand-in: A ("demo") publishes three
// pictures under a game and B ("demo2") finds the moment on refreshing; B likes it and
// the count follows on both sides; A's markup shows as typed; A deletes the moment from
// its sheet and B's sheet, still open on it, shows the deleted state on B's next press;
// restricted, A sees the
// banner and the server refuses a post forced past the client; the unread strip opens a
// followed user's moments and "全部已读" clears it; a root comment's replies expand and fold
// and a comment like counts on both sides; pictures pasted and dropped into 发布 and a video
// are published. Screenshots go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, describe, it } from 'node:test'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'
import { eventually, expectAccessible, scaled } from './harness.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const WINDOW = { ui_main_window_size_: JSON.stringify({ width: 1240, height: 800 }) }
const TEXT = '周末四排 <b>吃鸡</b> 复盘，欢迎来交流'
const VIDEO = new URL('../../standin/data/media/clip-avc.mp4', import.meta.url)

function picture(width, height, [r, g, b]) {
  const rgb = Buffer.alloc(width * height * 3)
  for (let i = 0; i < width * height; i++) rgb.set(Math.floor(i / width) % 20 < 5 ? [255, 255, 255] : [r, g, b], i * 3)
  return encodePng(width, height, rgb)
}

const toastSays = (page, kind, text) => page.locator(`.toast-item.${kind} .toast-message`).filter({ hasText: text }).first().waitFor()
const card = (page, text) => page.getByTestId('community-post-card').filter({ hasText: text }).first()

async function openCommunity(page) {
  await page.getByTestId('workspace-nav-community').click()
  await page.getByTestId('community-pane').waitFor()
  await page.getByTestId('community-feed').waitFor()
}

describe('the community with two clients', { timeout: scaled(300_000) }, () => {
  let standin
  const shells = []
  let a, b
  let momentId = ''

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    ;({ page: a } = await signedInShell(shells, { username: 'demo', password: settings.demoPassword, store: WINDOW }))
    ;({ page: b } = await signedInShell(shells, { username: 'demo2', password: settings.demoPassword, store: WINDOW }))
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
  })

  it("publishes three pictures under a game, and B's refresh shows them", async () => {
    await openCommunity(a)
    await openCommunity(b)
    await a.getByTestId('community-publish').click()
    const dialog = a.getByTestId('community-publish-dialog')
    await dialog.waitFor()
    // Without a game nothing is sent: the hint says why.
    await dialog.getByTestId('community-publish-text').fill(TEXT)
    await dialog.getByTestId('community-publish-submit').click()
    await toastSays(a, 'warning', '请先选择游戏')
    await dialog.locator('[data-game-id="2"]').click()
    await a.getByTestId('community-picture-input').setInputFiles([
      { name: 'one.png', mimeType: 'image/png', buffer: picture(320, 240, [59, 130, 246]) },
      { name: 'two.png', mimeType: 'image/png', buffer: picture(320, 240, [234, 88, 12]) },
      { name: 'three.png', mimeType: 'image/png', buffer: picture(240, 320, [16, 185, 129]) },
    ])
    await a.waitForFunction(() => {
      const tiles = [...document.querySelectorAll('.publish-tile[data-tile-id]')]
      return tiles.length === 3 && tiles.every((tile) => !tile.querySelector('.publish-mask'))
    })
    assert.equal(await dialog.getByText(`${[...TEXT].length}/2000`).count(), 1)
    await readyForPicture(a, '[data-testid="community-publish-dialog"]')
    await screenshotThemes(a, 'community-publish')
    await expectAccessible(a, 'publish dialog')
    await dialog.getByTestId('community-publish-submit').click()
    await toastSays(a, 'success', '发布成功')
    await dialog.waitFor({ state: 'detached' })
    const mine = card(a, '复盘')
    await mine.waitFor()
    momentId = await mine.getAttribute('data-moment-id')
    assert.equal(await mine.locator('.media-tile').count(), 3)

    await b.getByTestId('community-refresh').click()
    await toastSays(b, 'success', '刷新成功')
    const seen = card(b, '复盘')
    await seen.waitFor()
    // The markup is text, as typed.
    assert.equal(await seen.locator('.post-text').textContent(), TEXT)
    assert.equal(await seen.locator('.post-text b').count(), 0)
    assert.equal(await seen.locator('.media-tile').count(), 3)
    await readyForPicture(b, '[data-testid="community-feed"]')
    await screenshotThemes(b, 'community-feed')
    await expectAccessible(b, 'community feed')

    // The feed's end sits under the middle of the cards.
    const end = b.locator('[data-testid="community-feed"] p.community-foot', { hasText: '没有更多了' })
    await end.scrollIntoViewIfNeeded()
    const [endBox, cardBox] = [await end.boundingBox(), await seen.boundingBox()]
    assert.ok(Math.abs(endBox.x + endBox.width / 2 - (cardBox.x + cardBox.width / 2)) <= 2, `the end is off centre: ${JSON.stringify([endBox, cardBox])}`)
  })

  it("counts B's like on both sides", async () => {
    const seen = card(b, '复盘')
    await seen.getByTestId('community-like').click()
    await seen.locator('[data-testid="community-like"][aria-pressed="true"]').waitFor()
    assert.equal((await seen.getByTestId('community-like').textContent()).trim(), '1')
    await eventually(
      async () => (await standin.community.moment(momentId))?.likeCount,
      (count) => count === 1,
      'the stored like',
    )
    await a.getByTestId('community-refresh').click()
    await eventually(
      async () => (await card(a, '复盘').getByTestId('community-like').textContent()).trim(),
      (count) => count === '1',
      "A's like count",
    )
  })

  it("threads B's comment and A's reply in the moment sheet, counts following", async () => {
    await card(b, '复盘').locator('.post-text').click()
    const sheet = b.getByTestId('moment-detail')
    await sheet.waitFor()
    await sheet.getByTestId('moment-comment-input').fill('<i>好文</i> 收藏了')
    await sheet.getByTestId('moment-comment-send').click()
    await sheet.getByTestId('moment-comment').filter({ hasText: '<i>好文</i> 收藏了' }).waitFor()
    assert.equal(await sheet.locator('.comment-text i').count(), 0)
    assert.equal((await sheet.getByTestId('moment-comment-total').textContent()).trim(), '1')

    await card(a, '复盘').locator('.post-text').click()
    const mine = a.getByTestId('moment-detail')
    const root = mine.getByTestId('moment-comment').filter({ hasText: '好文' })
    await root.waitFor()
    await root.getByTestId('comment-reply').first().click()
    await mine.getByTestId('moment-comment-input').fill('谢谢支持')
    await mine.getByTestId('moment-comment-input').press('Enter')
    await mine.getByTestId('moment-reply').filter({ hasText: '谢谢支持' }).waitFor()
    assert.equal((await mine.getByTestId('moment-comment-total').textContent()).trim(), '2')
    await eventually(
      async () => (await standin.community.moment(momentId))?.commentCount,
      (count) => count === 2,
      'the stored comments',
    )
    await root.locator('.comment-more').click()
    await a.getByTestId('comment-menu').waitFor()
    await readyForPicture(a, '[data-testid="moment-detail"]')
    await screenshotThemes(a, 'community-moment-menu')
    await a.keyboard.press('Escape')
    await a.getByTestId('comment-menu').waitFor({ state: 'detached' })
    await screenshotThemes(a, 'community-moment')
    await expectAccessible(a, 'moment sheet')

    // Deleting the root takes A's reply with it.
    await root.locator('.comment-more').click()
    await a.getByTestId('comment-menu-delete').click()
    await a.locator('.danger-confirm-card .danger-confirm-ok').click()
    await eventually(
      async () => (await mine.getByTestId('moment-comment-total').textContent()).trim(),
      (total) => total === '0',
      "the sheet's total",
    )
    assert.equal((await standin.community.moment(momentId)).commentCount, 0)
    await a.getByTestId('detail-sheet-close').click()
    await b.getByTestId('detail-sheet-close').click()
    await mine.waitFor({ state: 'detached' })
    await sheet.waitFor({ state: 'detached' })
  })

  it("shows B's open sheet the deleted state once A has deleted the moment", async () => {
    await card(b, '复盘').locator('.post-text').click()
    const sheet = b.getByTestId('moment-detail')
    await sheet.getByTestId('moment-like').waitFor()

    await card(a, '复盘').locator('.post-text').click()
    const mine = a.getByTestId('moment-detail')
    await mine.getByTestId('moment-delete').click()
    await a.locator('.danger-confirm-card .danger-confirm-ok').click()
    await toastSays(a, 'success', '已删除')
    await mine.waitFor({ state: 'detached' })
    await eventually(
      async () => standin.community.moment(momentId),
      (moment) => moment === null,
      'the deleted moment',
    )

    // B's sheet learns of it from the answer to B's next press.
    await sheet.getByTestId('moment-like').click()
    const gone = sheet.getByTestId('moment-gone')
    await gone.waitFor()
    assert.match(await gone.textContent(), /该动态已被删除.*作者删除了这条动态，或它已被下架/)
    assert.equal(await sheet.locator('.detail-moment').count(), 0)
    await gone.getByRole('button', { name: '返回' }).click()
    await sheet.waitFor({ state: 'detached' })
  })

  it('shows the restriction, and the server refuses a forced post', async () => {
    await standin.community.restrict('demo', [{ code: 'POST', label: '发布动态', reason: '多次发布广告' }])
    await a.getByTestId('community-refresh').click()
    const banner = a.getByTestId('community-privilege-banner')
    await banner.waitFor()
    assert.match(await banner.textContent(), /社区功能受限.*受限操作：发布动态.*限制理由：多次发布广告.*限制期限：永久/)
    const answer = await a.evaluate(async () => {
      const response = await window.__quilloApi.http.post('/app/community', { momentsType: 'TEXT', content: '绕过界面', gameId: '1', mediaKind: '0' })
      return response.data
    })
    assert.deepEqual({ code: answer.code, msg: answer.msg }, { code: 403, msg: '当前被限制发布动态' })
    await standin.community.restrict('demo', [])
  })

  it("opens a followed user's moments from the unread strip", async () => {
    await standin.community.seed([{ username: 'demo2', gameId: '1', content: '今晚排位上分，有人一起吗？', pictures: 2 }])
    await a.getByTestId('community-refresh').click()
    const strip = a.getByTestId('community-unread-strip')
    const user = strip.locator('.unread-user[data-user-id]').first()
    await user.waitFor()
    await user.click()
    const view = a.getByTestId('community-moments-view')
    await view.waitFor()
    await view.getByTestId('community-post-card').filter({ hasText: '今晚排位上分' }).waitFor()
    await readyForPicture(a, '[data-testid="community-moments-view"]')
    await screenshotThemes(a, 'community-user')
    await expectAccessible(a, "a user's moments")
    await a.keyboard.press('Escape')
    await view.waitFor({ state: 'detached' })
    await a.getByTestId('community-feed').waitFor()
  })

  it('clears the unread strip with 全部已读 after asking', async () => {
    await standin.community.seed([{ username: 'demo2', gameId: '2', content: '周末双排，等你来' }])
    await a.getByTestId('community-refresh').click()
    const strip = a.getByTestId('community-unread-strip')
    await strip.locator('.unread-user[data-user-id]').first().waitFor()
    await strip.getByRole('button', { name: '全部已读' }).click()
    const ask = a.getByRole('alertdialog')
    assert.match(await ask.textContent(), /全部标记已读.*将把 \d+ 位关注对象的更新标记为已读，清空后无法恢复未读状态。/)
    await ask.getByRole('button', { name: '标记已读' }).click()
    await strip.waitFor({ state: 'detached' })
    // The server keeps it read: a refresh brings no strip back.
    await a.getByTestId('community-refresh').click()
    await toastSays(a, 'success', '刷新成功')
    assert.equal(await strip.count(), 0)
  })

  it("expands a root comment's replies and folds them again; a comment like counts on both sides", async () => {
    const { ids } = await standin.community.seed([{ username: 'demo', gameId: '1', content: '团战复盘：先手开团还是等技能' }])
    const [id] = ids
    // B's root comment and A's four replies, sent by each client as a user would.
    const post = (page, body) =>
      page.evaluate(async ([momentId, payload]) => (await window.__quilloApi.http.post(`/app/community/${momentId}/comment`, payload)).data.data, [id, body])
    const root = await post(b, { content: '先手开团，节奏在我们这边' })
    for (const n of [1, 2, 3, 4]) await post(a, { content: `第 ${n} 条回复`, replyCommentId: root.id, replyUserId: root.userId })

    await b.getByTestId('community-refresh').click()
    await card(b, '团战复盘').locator('.post-text').click()
    const sheet = b.getByTestId('moment-detail')
    const thread = sheet.getByTestId('moment-comment').filter({ hasText: '先手开团' })
    await thread.waitFor()
    const replies = thread.getByTestId('moment-reply')
    await eventually(
      () => replies.count(),
      (count) => count === 2,
      'two replies shown first',
    )
    const expand = thread.locator('.comment-expand')
    assert.equal((await expand.textContent()).trim(), '继续展开（4 条回复）')
    await expand.click()
    await eventually(
      () => replies.count(),
      (count) => count === 4,
      'every reply after expanding',
    )
    assert.deepEqual(
      (await replies.locator('.comment-text').allTextContents()).map((text) => text.replace(/\s+/g, ' ').trim().split('：').pop()),
      ['第 1 条回复', '第 2 条回复', '第 3 条回复', '第 4 条回复'],
    )
    await readyForPicture(b, '[data-testid="moment-detail"]')
    await screenshotThemes(b, 'community-moment-replies')
    await expectAccessible(b, 'moment sheet, replies expanded')
    assert.equal((await expand.textContent()).trim(), '收起回复')
    await expand.click()
    await eventually(
      () => replies.count(),
      (count) => count === 2,
      'folded back to two',
    )

    await b.getByTestId('detail-sheet-close').click()
    await sheet.waitFor({ state: 'detached' })

    // A likes B's comment; the server counts it and B's sheet shows it.
    const stored = async () => (await standin.community.moment(id)).comments.find((comment) => comment.id === root.id)?.likeCount
    await a.getByTestId('community-refresh').click()
    await card(a, '团战复盘').locator('.post-text').click()
    const mine = a.getByTestId('moment-detail')
    const like = mine.getByTestId('moment-comment').filter({ hasText: '先手开团' }).getByTestId('comment-like')
    await like.waitFor()
    assert.equal((await like.textContent()).trim(), '0')
    await like.click()
    await mine.locator('[data-testid="comment-like"][aria-pressed="true"]').waitFor()
    assert.equal((await like.textContent()).trim(), '1')
    await eventually(stored, (count) => count === 1, 'the stored comment like')

    await card(b, '团战复盘').locator('.post-text').click()
    const seen = sheet.getByTestId('moment-comment').filter({ hasText: '先手开团' }).getByTestId('comment-like')
    await eventually(
      async () => (await seen.textContent()).trim(),
      (count) => count === '1',
      "B sees A's like",
    )
    assert.equal(await seen.getAttribute('aria-pressed'), 'false')
    await b.getByTestId('detail-sheet-close').click()
    await sheet.waitFor({ state: 'detached' })

    // Taken back.
    await like.click()
    await mine.locator('[data-testid="comment-like"][aria-pressed="false"]').waitFor()
    await eventually(stored, (count) => count === 0, 'the like taken back')
    await a.getByTestId('detail-sheet-close').click()
    await mine.waitFor({ state: 'detached' })
  })

  // Files as the page's own File objects, handed to a paste or a drop on the publish dialog.
  const dispatchFiles = (page, kind, files) =>
    page.evaluate(
      ([kind, files]) => {
        const transfer = new DataTransfer()
        for (const file of files) transfer.items.add(new File([Uint8Array.from(atob(file.data), (c) => c.charCodeAt(0))], file.name, { type: file.type }))
        const dialog = document.querySelector('[data-testid="community-publish-dialog"]')
        if (kind === 'paste')
          document
            .querySelector('[data-testid="community-publish-text"]')
            .dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }))
        else {
          dialog.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }))
          dialog.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }))
        }
      },
      [kind, files.map((file) => ({ name: file.name, type: file.mimeType, data: file.buffer.toString('base64') }))],
    )
  const tilesReady = (page, count) =>
    page.waitForFunction((count) => {
      const tiles = [...document.querySelectorAll('.publish-tile[data-tile-id]')]
      return tiles.length === count && tiles.every((tile) => !tile.querySelector('.publish-mask'))
    }, count)

  it('takes pasted and dropped pictures into 发布, and publishes them', async () => {
    await a.getByTestId('community-publish').click()
    const dialog = a.getByTestId('community-publish-dialog')
    await dialog.waitFor()
    await dialog.getByText('也可以直接拖入或粘贴图片').waitFor()
    await dialog.getByTestId('community-publish-text').fill('截图直接粘贴进来')
    await dialog.locator('[data-game-id="1"]').click()
    await dispatchFiles(a, 'paste', [{ name: 'pasted.png', mimeType: 'image/png', buffer: picture(200, 150, [168, 85, 247]) }])
    await tilesReady(a, 1)
    await dispatchFiles(a, 'drop', [
      { name: 'dropped-1.png', mimeType: 'image/png', buffer: picture(200, 150, [245, 158, 11]) },
      { name: 'dropped-2.png', mimeType: 'image/png', buffer: picture(150, 200, [20, 184, 166]) },
    ])
    await tilesReady(a, 3)
    // Pasted text stays text: nothing is added for a paste without pictures.
    await dispatchFiles(a, 'paste', [])
    assert.equal(await dialog.locator('.publish-tile[data-tile-id]').count(), 3)
    await dialog.getByTestId('community-publish-submit').click()
    await toastSays(a, 'success', '发布成功')
    await dialog.waitFor({ state: 'detached' })
    const mine = card(a, '截图直接粘贴进来')
    await mine.waitFor()
    assert.equal(await mine.locator('.media-tile').count(), 3)
  })

  it("publishes a video with its cover, and B's refresh shows it", async () => {
    await a.getByTestId('community-publish').click()
    const dialog = a.getByTestId('community-publish-dialog')
    await dialog.waitFor()
    await dialog.getByTestId('community-publish-text').fill('五杀集锦，慢放看操作')
    await dialog.locator('[data-game-id="1"]').click()
    await dialog.locator('input[type="file"][accept="video/*"]').setInputFiles({ name: 'highlight.mp4', mimeType: 'video/mp4', buffer: readFileSync(VIDEO) })
    await tilesReady(a, 1)
    await dialog.locator('.publish-play').waitFor()
    // With a video no pictures can be added.
    assert.ok(await dialog.getByTestId('community-publish-pictures').isDisabled())
    await readyForPicture(a, '[data-testid="community-publish-dialog"]')
    await screenshotThemes(a, 'community-publish-video')
    await dialog.getByTestId('community-publish-submit').click()
    await toastSays(a, 'success', '发布成功')
    await dialog.waitFor({ state: 'detached' })
    await card(a, '五杀集锦').waitFor()

    await b.getByTestId('community-refresh').click()
    const seen = card(b, '五杀集锦')
    await seen.waitFor()
    const tile = seen.locator('.media-tile')
    assert.equal(await tile.count(), 1)
    assert.equal(await tile.getAttribute('title'), '播放视频')
  })
})
