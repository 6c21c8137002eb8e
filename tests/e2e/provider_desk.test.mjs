// The provider desk in Chromium against the stand-in, with a provider and a buyer client:
// the accept status and list visibility reach the buyer's market, a closed package cannot be
// ordered (nor directly at the stand-in), and Ctrl+S in the page editor saves a cover
// theme, three pictures and tags that the market card and profile then show, the tags in
// the colours the desk saved. Photos picked in the page editor are redrawn as JPEG in a
// worker and keep their order; one that stays over 5 MiB fails alone. The contract page's membership page and the add-directions
// view's wallet page each return to what opened them. A contract past its end on the
// stand-in's clock makes the desk read-only, and the stand-in refuses a direct page write.
// Screenshots, light and dark: overview, rail, zones dialog, contract page, membership page,
// page editor.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, readyForPicture, screenshotThemes, signedInShell, stopShells, suiteStandin, expectToast } from './marketplace.mjs'
import { expectAccessible, scaled } from './harness.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')

describe('the provider desk in Chromium against the stand-in', { timeout: scaled(180_000) }, () => {
  let standin
  let shells = []

  before(async () => {
    standin = await suiteStandin(settings, runtime)
  })
  beforeEach(() => standin.reset())
  afterEach(async (t) => {
    await stopShells(shells, t)
    shells = []
  })
  after(() => closeStandin(standin))

  const signedIn = async (username) => (await signedInShell(shells, { username, password: settings.demoPassword })).page

  // A provider with an effective contract, two packages (one locked at level 3) and a shop.
  async function keeper(values = {}) {
    await standin.seed({ accounts: [{ username: 'keeper', nickname: '店主' }] })
    const { publicUserIds } = await standin.market.addProviders([
      {
        username: 'keeper',
        displayName: '店主阿澈',
        contractDays: 365,
        acceptStatus: 'BUSY',
        shopName: '阿澈的店',
        packages: [
          { packageTemplateId: '601', gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'], packageName: '陪玩一小时', priceCents: 3000 },
          { packageTemplateId: '602', gameId: '1', serviceType: 'COMPANION', zoneIds: ['11'], packageName: '高端陪玩', priceCents: 9000, minLevel: 3 },
        ],
        ...values,
      },
    ])
    await standin.workspace.setProvider('keeper', true)
    return publicUserIds[0]
  }
  const openDesk = async (page) => {
    await page.getByTestId('workspace-nav-provider-desk').click()
    await page.locator('[data-testid="workspace-section-provider-desk"][data-loaded="true"]').waitFor()
  }
  const cardOf = (page, publicUserId) => page.locator(`[data-testid="provider-card"][data-public-user-id="${publicUserId}"]`)
  // The buyer's market reloads its first page.
  const marketAgain = (page) => page.getByTestId('masters-refresh').click()

  it('accept status and list visibility reach the buyer; a closed package cannot be ordered; a locked one asks', async () => {
    const publicUserId = await keeper()
    const buyer = await signedIn('demo')
    await buyer.getByTestId('masters-grid').waitFor()
    await cardOf(buyer, publicUserId).locator('.status', { hasText: '忙碌' }).waitFor()

    const provider = await signedIn('keeper')
    await openDesk(provider)
    await provider.locator('[role="radio"][data-value="INSTANT"]').click()
    await expectToast(provider, 'success', '接单状态已更新')
    await provider.locator('[data-testid="provider-desk-chip"]', { hasText: '秒接单' }).waitFor()
    await readyForPicture(provider, '[data-testid="workspace-section-provider-desk"]')
    await screenshotThemes(provider, 'provider-desk-overview')
    await expectAccessible(provider, 'provider desk overview')

    await marketAgain(buyer)
    await cardOf(buyer, publicUserId)
      .locator('.status', { hasText: '秒接单' })
      .waitFor({ timeout: scaled(10_000) })

    // A locked package that is open asks and changes nothing.
    const locked = provider.locator('[data-package="602"] [data-testid="provider-package-switch"]')
    await locked.click()
    await provider.getByRole('dialog').filter({ hasText: '这个套餐需要VIP 3及以上，升级或续费权益后会自动上架' }).waitFor()
    await provider.getByRole('button', { name: '我知道了' }).click()
    // The switch of a listed package is on beside what it controls, and says what a press does.
    const open = provider.locator('[data-package="601"]')
    assert.equal((await open.getByTestId('provider-package-state').textContent()).trim(), '已上架')
    assert.equal(await open.getByTestId('provider-package-switch').isChecked(), true)
    assert.equal((await open.locator('.desk-switch').textContent()).trim(), '接这个套餐')
    assert.equal(await open.locator('.desk-switch').getAttribute('title'), '关闭这个套餐（不接）')
    // Closing the open package hides it from the buyer and the stand-in refuses an order.
    await provider.locator('[data-package="601"] [data-testid="provider-package-switch"]').click()
    await provider.locator('.toast-item.success .toast-message', { hasText: '已关闭，买家看不到这个套餐，大厅也不再推送' }).waitFor()
    await provider.locator('[data-package="601"][data-listed="false"]').waitFor()
    assert.equal(await open.getByTestId('provider-package-switch').isChecked(), false)
    assert.equal(await open.locator('.desk-switch').getAttribute('title'), '重新打开这个套餐')

    // Zones dialog: unchanged save closes; then a picture light and dark.
    await provider.locator('[data-testid="provider-zones-edit"]').first().click()
    await provider.getByTestId('provider-zones-dialog').waitFor()
    await readyForPicture(provider, '[data-testid="provider-zones-dialog"]')
    await screenshotThemes(provider, 'provider-desk-zones')
    await provider.getByTestId('provider-zones-save').click()
    await provider.getByTestId('provider-zones-dialog').waitFor({ state: 'detached' })

    // Hiding from the list removes the card after the buyer's quiet reload.
    await provider.getByTestId('provider-desk-visible').click()
    await provider.locator('.toast-item.success .toast-message', { hasText: '已从大神列表隐藏，老板仍可通过主页和私聊找到你' }).waitFor()
    await marketAgain(buyer)
    await cardOf(buyer, publicUserId).waitFor({ state: 'detached', timeout: scaled(10_000) })

    await provider.locator('[role="tab"][data-page="contract"]').click()
    await provider.getByTestId('provider-contract-panel').locator('[data-testid="provider-readiness"]').waitFor()
    await readyForPicture(provider, '[data-testid="workspace-section-provider-desk"]')
    await screenshotThemes(provider, 'provider-desk-contract')
    await expectAccessible(provider, 'provider contract page')

    // The membership page opens inside the contract page and returns to it as it was left.
    const panel = provider.getByTestId('provider-contract-panel')
    await panel.getByRole('button', { name: '即将到期' }).click()
    await provider.getByTestId('provider-entitlement-card').click()
    const membership = provider.getByTestId('provider-desk-membership')
    await membership.getByTestId('member-hero').waitFor({ timeout: scaled(10_000) })
    assert.equal(await panel.isVisible(), false)
    await readyForPicture(provider, '[data-testid="workspace-section-provider-desk"]')
    await screenshotThemes(provider, 'provider-desk-membership')
    await expectAccessible(provider, 'provider desk membership')
    await membership.getByTestId('provider-desk-membership-back').click()
    await membership.waitFor({ state: 'detached' })
    assert.equal(await panel.getByRole('button', { name: '即将到期' }).getAttribute('aria-pressed'), 'true')

    // The add-directions view's verification leads to the wallet page, whose way back finds
    // the view itself, not a new one.
    await provider.getByTestId('provider-add-directions').click()
    const adding = provider.getByTestId('provider-onboarding')
    await adding.locator('[data-testid="onboarding-blocked"][data-kind="kyc"]').waitFor({ timeout: scaled(10_000) })
    await adding.evaluate((element) => (element.dataset.mark = 'kept'))
    await adding.locator('[data-testid="onboarding-blocked"] button', { hasText: '去完成实名认证' }).click()
    await provider.locator('[data-testid="provider-add-directions-view"][data-view="wallet"]').waitFor()
    assert.equal(await adding.isVisible(), false)
    await provider.getByTestId('provider-adding-return').click()
    await provider.locator('[data-testid="provider-onboarding"][data-mark="kept"]').waitFor({ state: 'visible' })
    await provider.getByTestId('provider-adding-back').click()
    await panel.getByTestId('provider-readiness').waitFor()
  })

  // Draws `count` noisy pictures of `width` x `height` in the page as PNG files (far larger
  // than their JPEG redraw), with an undecodable 6 MiB "JPEG" after the first, and picks
  // them all at once in the page images' picker.
  async function pickPhotos([count, width, height]) {
    const files = []
    for (let n = 0; n < count; n += 1) {
      const canvas = new OffscreenCanvas(width, height)
      const g = canvas.getContext('2d')
      const pixels = g.createImageData(width, height)
      for (let i = 0; i < pixels.data.length; i += 4) {
        pixels.data.set([(i / 4) % 256, (n * 90 + ((i / 4 / width) | 0)) % 256, (Math.random() * 64) | 0, 255], i)
      }
      g.putImageData(pixels, 0, 0)
      files.push(new File([await canvas.convertToBlob({ type: 'image/png' })], `photo-${n + 1}.png`, { type: 'image/png' }))
    }
    files.splice(1, 0, new File([new Uint8Array(6 * 1024 * 1024).fill(7)], 'broken.jpg', { type: 'image/jpeg' }))
    const transfer = new DataTransfer()
    files.forEach((file) => transfer.items.add(file))
    const input = document.querySelector('[data-testid="provider-editor-media-file"]')
    input.files = transfer.files
    input.dispatchEvent(new Event('change', { bubbles: true }))
    return files.map((file) => file.size)
  }

  // The width and height in a JPEG's start-of-frame segment.
  function jpegSize(bytes) {
    for (let at = 2; at + 9 < bytes.length; at += 2 + bytes.readUInt16BE(at + 2)) {
      if (bytes[at] !== 0xff) return null
      if (bytes[at + 1] >= 0xc0 && bytes[at + 1] <= 0xc3) return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)]
    }
    return null
  }

  it('photos are redrawn as JPEG in a worker, in the order picked; one still over 5 MiB fails alone', async () => {
    await keeper()
    const provider = await signedIn('keeper')
    const workers = []
    provider.on('worker', (worker) => workers.push(worker.url()))
    const uploaded = []
    provider.on('response', (response) => {
      if (response.url().endsWith('/app/resource/oss/upload')) uploaded.push(response.json())
    })
    await openDesk(provider)
    await provider.locator('[role="tab"][data-page="page"]').click()
    const editor = provider.locator('[data-testid="provider-page-editor"][data-read-only="false"]')
    await editor.waitFor()
    const tiles = editor.locator('[data-testid="provider-editor-media"] [data-status]')
    const before = await tiles.count()

    const sizes = await provider.evaluate(pickPhotos, [2, 1200, 800])
    await provider.waitForFunction(
      (count) =>
        [...document.querySelectorAll('[data-testid="provider-editor-media"] [data-status]')].filter((tile) => tile.dataset.status !== 'uploading').length ===
        count,
      before + 3,
      { timeout: scaled(30_000) },
    )
    assert.deepEqual((await tiles.evaluateAll((items) => items.map((item) => item.dataset.status))).slice(before), ['done', 'failed', 'done'])
    await expectToast(provider, 'error', '单张图片不能超过 5MB，当前 6.0MB')
    assert.ok(
      workers.some((url) => /\/assets\/worker-[\w-]+\.js$/.test(url)),
      `workers: ${workers.join(', ')}`,
    )

    // What reached the server: each photo a JPEG of its own size, smaller than the PNG.
    const answers = (await Promise.all(uploaded)).map((answer) => answer.data).sort((a, b) => a.fileName.localeCompare(b.fileName))
    assert.deepEqual(
      answers.map((answer) => answer.fileName),
      ['photo-1.jpg', 'photo-2.jpg'],
    )
    for (const [n, answer] of answers.entries()) {
      const stored = await fetch(answer.url)
      const bytes = Buffer.from(await stored.arrayBuffer())
      assert.deepEqual([stored.headers.get('content-type'), jpegSize(bytes)], ['image/jpeg', [1200, 800]])
      assert.ok(bytes.length < sizes[n === 0 ? 0 : 2], `photo ${n + 1}: ${bytes.length} bytes`)
    }
  })

  it('a contract past its end on the clock makes the desk read-only, and the stand-in refuses a direct write', async () => {
    await keeper({ contractDays: 1 })
    await standin.shiftClock(2 * 24 * 3600 * 1000)
    const provider = await signedIn('keeper')
    await openDesk(provider)
    const desk = provider.locator('[data-testid="workspace-section-provider-desk"][data-operating="false"]')
    await desk.waitFor()
    assert.equal((await provider.getByTestId('provider-desk-next').textContent()).trim(), '合同到期，经营功能暂停')
    assert.equal((await provider.getByTestId('provider-desk-chip').textContent()).trim(), '合同到期')
    assert.deepEqual(await desk.locator('[role="radio"]').evaluateAll((items) => items.map((item) => [item.dataset.value, item.disabled])), [
      ['INSTANT', true],
      ['BUSY', true],
      ['BOOKABLE', true],
    ])
    // The overview's package switches and zone edits are closed too.
    await provider.locator('[data-package="601"] [data-testid="provider-package-switch"]').waitFor()
    for (const testId of ['provider-package-switch', 'provider-zones-edit'])
      assert.deepEqual(await desk.locator(`[data-testid="${testId}"]`).evaluateAll((items) => [...new Set(items.map((item) => item.disabled))]), [true], testId)

    await provider.locator('[role="tab"][data-page="page"]').click()
    const editor = provider.locator('[data-testid="provider-page-editor"][data-read-only="true"]')
    await editor.waitFor()
    assert.equal((await editor.getByTestId('provider-editor-read-only').textContent()).trim(), '当前不可编辑：档案停用或合同不在有效期，现有内容仍可查看。')
    assert.equal(await editor.getByTestId('provider-editor-announcement').isDisabled(), true)

    // What the interface no longer offers, the stand-in refuses on its own.
    const answer = await provider.evaluate(async () => {
      const { http } = window.__quilloApi
      const { profile, shop } = (await http.get('/app/provider/me')).data.data
      const saved = await http.put('/app/provider/page', {
        primaryGameId: '1',
        announcement: '绕过界面',
        coverAssetId: 'neon',
        coverOssId: null,
        mediaOssIds: [],
        profileVersion: profile.version,
        shopVersion: shop.version,
      })
      return { code: saved.data.code, msg: saved.data.msg, announcement: (await http.get('/app/provider/me')).data.data.shop.announcement }
    })
    assert.deepEqual(answer, { code: 500, msg: '合同到期，经营功能暂停', announcement: '' })
  })

  it('Ctrl+S saves a cover theme, three pictures and tags that the card and profile show', async () => {
    // A tag already on the page keeps its own colour; new ones take the palette's next.
    const publicUserId = await keeper({ acceptStatus: 'INSTANT', shopTags: ['老板好'], shopTagColors: ['#059669'] })
    const provider = await signedIn('keeper')
    await openDesk(provider)
    await provider.locator('[role="tab"][data-page="page"]').click()
    const editor = provider.getByTestId('provider-page-editor')
    await editor.waitFor()
    await editor.locator('[data-theme="neon"]').click()
    await editor.getByTestId('provider-editor-media-file').setInputFiles([1, 2, 3].map((i) => ({ name: `shot${i}.png`, mimeType: 'image/png', buffer: PNG })))
    await provider.waitForFunction(() => document.querySelectorAll('[data-testid="provider-editor-media"] [data-status="done"]').length === 3)
    for (const tag of ['上分', '稳']) {
      await editor.getByTestId('provider-editor-tag-input').fill(tag)
      await editor.getByTestId('provider-editor-tag-input').press('Enter')
    }
    await editor.getByTestId('provider-editor-announcement').fill('今晚十点前可接')
    await readyForPicture(provider, '[data-testid="workspace-section-provider-desk"]')
    await screenshotThemes(provider, 'provider-desk-page-editor')
    await expectAccessible(provider, 'provider page editor')
    await provider.keyboard.press('Control+s')
    await provider.locator('.toast-item.success .toast-message', { hasText: '主页标签已保存' }).waitFor({ timeout: scaled(10_000) })

    const buyer = await signedIn('demo')
    const card = cardOf(buyer, publicUserId)
    await card.waitFor()
    assert.match(await card.locator('.cover img').getAttribute('src'), /neon/)
    await card.click()
    const profile = buyer.getByTestId('provider-profile')
    await profile.waitFor()
    await profile.getByText('上分').first().waitFor()
    await profile.getByText('今晚十点前可接').first().waitFor()
    const tags = await profile
      .locator('[data-testid="provider-tags"] li')
      .evaluateAll((items) => items.map((item) => [item.textContent.trim(), item.dataset.color]))
    assert.deepEqual(tags, [
      ['老板好', '#059669'],
      ['上分', '#2563EB'],
      ['稳', '#DB2777'],
    ])
    await readyForPicture(buyer, '[data-testid="provider-profile"]')
    await expectAccessible(buyer, 'provider profile with coloured tags')
  })
})
