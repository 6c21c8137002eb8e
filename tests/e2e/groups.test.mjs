// Group chats end to end with three clients against the stand-in: A ("demo") makes a
// public group with B ("demo2") without naming it and lands in it; B's sidebar shows the
// notice A saved; A gives the group a default face, then a cropped picture of A's own;
// A mutes B for two hours and the service refuses B's message, then finds B in the mute
// list; C
// ("provider"), from the chats list's "找人 / 找群", finds A by A's id and the group by
// its number, applies and waits, A's contacts badge and "入群申请" panel count the
// application and A lets C in; A removes C from the header and invites C
// back; the saved QR picture decodes to the invite link; with the chat service's cloud
// member search off the sidebar filters the members it loaded; A makes B an admin through
// the admin picker's member search, switches 全员禁言 on and off, sets 邀请选项 and takes B
// off the admin list, then finds B with the member search and hands B the group.
// Screenshots go to test-results/e2e/ (copies in docs/screenshots/).
import assert from 'node:assert/strict'
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, describe, it } from 'node:test'
import jsQR from 'jsqr'
import { encodePng } from '../../standin/png.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, readyForPicture, screenshot, signedInShell, stopShells, suiteStandin } from './marketplace.mjs'
import { expectAccessible } from './accessibility.mjs'
import { eventually, scaled } from './harness.mjs'

const settings = settingsFromEnv()
const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
const A = 'u1930000000000000001'
const B = 'u1930000000000000002'
const C = 'u1930000000000000203'
const WINDOW = {
  ui_main_window_size_: JSON.stringify({ width: 1240, height: 800 }),
}
const NOTICE = '周五晚八点开黑，迟到的请奶茶'

const chatReady = (page) =>
  page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout: scaled(20_000) })

// A toast of that kind and text (an earlier one may still show).
const toastSays = (page, kind, text) => page.locator(`.toast-item.${kind} .toast-message`).filter({ hasText: text }).first().waitFor()

async function openConversation(page, conversationId) {
  await page.getByTestId('workspace-nav-chats').click()
  await page.getByTestId(`conversation-row-${conversationId}`).click()
  await page.getByTestId('chat-center-pane').waitFor()
}
async function toolbarMenu(page, id) {
  await page.getByTestId('workspace-nav-chats').click()
  await page.getByTestId('conversation-toolbar-plus').click()
  await page.getByTestId(`toolbar-menu-${id}`).click()
}
async function openManage(page) {
  await page.getByTestId('header-manage').click()
  const dialog = page.getByTestId('group-manage-dialog')
  await dialog.locator('.manage-row').first().waitFor()
  return dialog
}
const closeDialog = async (page, testId) => {
  await page.keyboard.press('Escape')
  await page.getByTestId(testId).waitFor({ state: 'detached' })
}
async function dark(page, on) {
  await page.evaluate((on) => {
    const spine = window.__quilloSpine
    spine.applyUiSettingsToDom({
      ...spine.loadUiSettings(),
      themeMode: on ? 'dark' : 'light',
      fontScale: on ? 1.3 : 1,
    })
  }, on)
}

describe('group chats with three clients', { timeout: scaled(360_000) }, () => {
  let standin
  const shells = []
  let a, b, c, aShell
  let groupId = ''
  let groupNo = ''
  let downloads

  const group = async () => (await standin.state()).chat.groups.find((entry) => entry.groupID === groupId)

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    downloads = await mkdtemp(join(tmpdir(), 'quillo-groups-'))
    ;({ page: a, shell: aShell } = await signedInShell(shells, {
      username: 'demo',
      password: settings.demoPassword,
      store: WINDOW,
    }))
    ;({ page: b } = await signedInShell(shells, {
      username: 'demo2',
      password: settings.demoPassword,
      store: WINDOW,
    }))
    ;({ page: c } = await signedInShell(shells, {
      username: 'provider',
      password: settings.demoPassword,
      store: WINDOW,
    }))
    await Promise.all([chatReady(a), chatReady(b), chatReady(c)])
  })

  after(async (t) => {
    await stopShells(shells, t)
    await closeStandin(standin)
    await rm(downloads, { recursive: true, force: true })
  })

  it('creates a public group with B, unnamed, and lands in it', async () => {
    await toolbarMenu(a, 'create-group')
    const dialog = a.getByTestId('group-create-dialog')
    await dialog.getByTestId('group-create-friend-demo2').click()
    assert.equal(await dialog.getByTestId('group-create-name').getAttribute('placeholder'), '演示大神')
    await dialog.getByTestId('group-create-public').check()
    // Public without a game is refused before any request.
    await dialog.getByTestId('group-create-submit').click()
    await toastSays(a, 'warning', '公开群请选择所属游戏')
    await dialog.getByTestId('group-create-game').selectOption('1')
    await readyForPicture(a, '[data-testid="group-create-dialog"]')
    await screenshot(a, 'group-create.png')
    await expectAccessible(a, 'group creation', { include: '[data-testid="group-create-dialog"]' })
    await dark(a, true)
    await screenshot(a, 'group-create-dark.png')
    await expectAccessible(a, 'group creation, dark', { include: '[data-testid="group-create-dialog"]' })
    await dark(a, false)
    await dialog.getByTestId('group-create-submit').click()
    await toastSays(a, 'success', '群聊已创建')
    await dialog.waitFor({ state: 'detached' })
    const made = await eventually(async () => (await standin.state()).chat.groups.find((entry) => entry.type === 'Community'), Boolean, 'the new group')
    groupId = made.groupID
    assert.equal(made.name, '演示大神')
    assert.deepEqual(made.members.map((member) => `${member.userID}:${member.role}`).sort(), [`${A}:Owner`, `${B}:Member`])
    groupNo = (await standin.groups.records()).find((record) => record.imGroupId === groupId).groupNo
    await a.getByTestId('group-chat-sidebar').waitFor()
    assert.equal(await a.getByTestId('chat-center-pane').getAttribute('aria-label'), '演示大神')
  })

  it("shows A's notice in B's sidebar", async () => {
    await a.getByTestId('group-sidebar-notice').click()
    const modal = a.getByTestId('group-profile-detail')
    await modal.getByTestId('group-profile-detail-edit').click()
    await modal.getByTestId('group-profile-detail-input').fill(NOTICE)
    await expectAccessible(a, 'group notice editor', { include: '[data-testid="group-profile-detail"]' })
    await modal.getByTestId('group-profile-detail-save').click()
    await toastSays(a, 'success', '群公告已更新')
    await modal.waitFor({ state: 'detached' })
    // B's list names A in the notice tip, not A's chat id.
    await b.getByTestId('workspace-nav-chats').click()
    await b
      .getByTestId(`conversation-row-GROUP${groupId}`)
      .locator('.conv-preview')
      .filter({ hasText: /^\u2068?演示玩家\u2069?修改群公告/ })
      .waitFor()
    await openConversation(b, `GROUP${groupId}`)
    await b.getByTestId('group-sidebar-notice-text').filter({ hasText: NOTICE }).waitFor()
    await a.getByTestId('group-sidebar-notice-text').filter({ hasText: NOTICE }).waitFor()
    await readyForPicture(a, '[data-testid="group-chat-sidebar"]')
    await screenshot(a, 'group-sidebar.png')
    await expectAccessible(a, 'group sidebar', { include: '[data-testid="group-chat-sidebar"]' })
    await dark(a, true)
    await screenshot(a, 'group-sidebar-dark.png')
    await expectAccessible(a, 'group sidebar, dark', { include: '[data-testid="group-chat-sidebar"]' })
    await dark(a, false)
  })

  it("changes the group face to a default avatar, then to A's own cropped picture", async () => {
    const record = async () => (await standin.groups.records()).find((entry) => entry.imGroupId === groupId)
    const openPicker = async () => {
      await a.getByTestId('header-more').click()
      await a.getByTestId('header-edit-avatar').click()
      const picker = a.getByTestId('group-avatar-picker')
      await picker.getByTestId('group-avatar-option').first().waitFor()
      return picker
    }
    let picker = await openPicker()
    await readyForPicture(a, '[data-testid="group-avatar-picker"]')
    await screenshot(a, 'group-avatar-picker.png')
    await expectAccessible(a, 'group avatar picker', { include: '[data-testid="group-avatar-picker"]' })
    await dark(a, true)
    await screenshot(a, 'group-avatar-picker-dark.png')
    await expectAccessible(a, 'group avatar picker, dark', { include: '[data-testid="group-avatar-picker"]' })
    await dark(a, false)
    await picker.locator('[data-avatar-id="2"]').click()
    await toastSays(a, 'success', '群头像已更新')
    await picker.waitFor({ state: 'detached' })
    const preset = await record()
    assert.match(preset.faceUrl, /\/avatars\/default\/2\.png$/)
    assert.equal((await group()).avatar, preset.faceUrl)

    picker = await openPicker()
    assert.equal(await picker.getByTestId('group-avatar-current').locator('img').getAttribute('src'), preset.faceUrl)
    await picker.getByTestId('group-avatar-file').setInputFiles({
      name: 'face.png',
      mimeType: 'image/png',
      buffer: encodePng(64, 64, Buffer.alloc(64 * 64 * 3, 180)),
    })
    await a.getByTestId('image-crop').waitFor()
    await a.locator('[data-testid="image-crop-confirm"]:not([disabled])').click()
    await toastSays(a, 'success', '群头像已更新')
    await picker.waitFor({ state: 'detached' })
    const uploaded = await record()
    assert.notEqual(uploaded.faceOssId, preset.faceOssId)
    assert.equal((await group()).avatar, uploaded.faceUrl)
  })

  it('mutes B for two hours (custom) and the service refuses B', async () => {
    const manage = await openManage(a)
    await readyForPicture(a, '[data-testid="group-manage-dialog"]')
    await screenshot(a, 'group-manage.png')
    await expectAccessible(a, 'group management', { include: '[data-testid="group-manage-dialog"]' })
    await dark(a, true)
    await screenshot(a, 'group-manage-dark.png')
    await expectAccessible(a, 'group management, dark', { include: '[data-testid="group-manage-dialog"]' })
    // At font scale 1.3 the option selects still fit their longest label.
    const cut = await manage.locator('select').evaluateAll((selects) =>
      selects
        .filter((select) => {
          const probe = document.createElement('span')
          probe.style.cssText = `position:fixed;visibility:hidden;white-space:nowrap;font:${getComputedStyle(select).font}`
          document.body.append(probe)
          const widest = Math.max(...[...select.options].map((option) => ((probe.textContent = option.text), probe.getBoundingClientRect().width)))
          probe.remove()
          const style = getComputedStyle(select)
          const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 16
          return widest > room
        })
        .map((select) => select.getAttribute('aria-label')),
    )
    assert.deepEqual(cut, [])
    await dark(a, false)
    await manage.getByTestId('group-manage-mute-add').click()
    const picker = a.getByTestId('group-member-picker')
    await picker.locator(`[data-member-id="${B}"]`).click()
    await picker.getByTestId('group-member-picker-confirm').click()
    const duration = a.getByTestId('group-mute-dialog')
    await duration.getByTestId('mute-custom').click()
    await duration.getByTestId('mute-custom-amount').fill('366')
    await duration.getByTestId('mute-custom-unit').selectOption('day')
    await duration.getByTestId('mute-confirm').click()
    assert.equal((await duration.getByTestId('mute-error').textContent()).trim(), '最长 365 天')
    await expectAccessible(a, 'mute duration, refused', { include: '[data-testid="group-mute-dialog"]' })
    await duration.getByTestId('mute-custom-amount').fill('2')
    await duration.getByTestId('mute-custom-unit').selectOption('hour')
    await duration.getByTestId('mute-confirm').click()
    await toastSays(a, 'success', '已禁言 2 小时')
    await closeDialog(a, 'group-manage-dialog')

    await b.getByTestId('composer-editor').fill('我还能说话吗')
    await b.getByTestId('composer-editor').press('Enter')
    await b
      .getByTestId('message-retry')
      .last()
      .waitFor({ timeout: scaled(10_000) })
    const history = await standin.chat.messages?.(A, `GROUP${groupId}`).catch(() => null)
    if (history) assert.ok(!JSON.stringify(history).includes('我还能说话吗'))

    // The mute list shows B with the time left.
    const again = await openManage(a)
    await again.getByRole('button', { name: '查看禁言列表' }).click()
    const list = again.getByRole('region', { name: '禁言列表' })
    const row = list.locator(`[data-member-id="${B}"]`)
    assert.match((await row.locator('.gd-meta').textContent()).trim(), /^剩余 /)
    await screenshot(a, 'group-manage-mute-list.png')
    await again.getByRole('button', { name: '关闭', exact: true }).click()
    await again.waitFor({ state: 'detached' })
  })

  it("lets C apply by number and wait, counts it on A's badge, and A lets C in", async () => {
    const manage = await openManage(a)
    assert.equal(await manage.getByTestId('group-manage-join-option').inputValue(), 'NeedPermission')
    await closeDialog(a, 'group-manage-dialog')

    // The chats list's "找人 / 找群" finds people and groups alike: C looks A up by
    // the id A shows, then the group by its number.
    await c.getByTestId('workspace-nav-chats').click()
    await c.getByTestId('conversation-toolbar-plus').click()
    assert.equal((await c.getByTestId('toolbar-menu-add-friend-group').textContent()).trim(), '找人 / 找群')
    await c.getByTestId('toolbar-menu-add-friend-group').click()
    const find = c.getByTestId('add-friend-group-dialog')
    const field = find.getByTestId('find-input')
    await field.waitFor()
    assert.deepEqual(
      (await find.getByRole('tab').allTextContents()).map((label) => label.trim()),
      ['找人', '找群'],
    )
    assert.equal(await field.getAttribute('placeholder'), '输入用户 ID')
    await field.fill('demo')
    await field.press('Enter')
    const person = find.getByTestId('friend-profile-card')
    await eventually(
      () => person.getByTestId('friend-profile-id').textContent(),
      (text) => /^ID\s*demo$/.test(text.trim()),
      "A's card in the dialog",
    )
    await find.getByTestId('find-tab-group').click()
    await person.waitFor({ state: 'detached' })
    assert.equal(await field.getAttribute('placeholder'), '输入群号')
    await field.fill(groupNo)
    await field.press('Enter')
    const card = find.getByTestId('join-group-card')
    assert.equal((await card.getByTestId('join-group-no').textContent()).trim(), `群号 ${groupNo}`)
    await card.getByTestId('join-group-reason').fill('想一起开黑')
    await card.getByTestId('join-group-apply').click()
    await card.getByTestId('join-group-apply').filter({ hasText: '已申请' }).waitFor()
    assert.equal(await card.getByTestId('join-group-apply').isDisabled(), true)
    await expectAccessible(c, 'group found by number', { include: '[data-testid="add-friend-group-dialog"]' })

    await eventually(
      () =>
        a
          .getByTestId('workspace-badge-contacts')
          .textContent({ timeout: 500 })
          .catch(() => ''),
      (text) => text.trim() === '1',
      "A's contacts badge at 1",
    )
    // The contacts section's "入群申请" panel lists the request too.
    await a.getByTestId('workspace-nav-contacts').click()
    await a.getByTestId('contacts-entry-applications').click()
    const request = a.getByTestId('group-applications').locator(`[data-applicant="${C}"]`)
    await request.getByText('“想一起开黑”').waitFor()
    // The mute's toast is gone before the picture.
    await a.locator('.toast-item').first().waitFor({ state: 'detached' })
    await readyForPicture(a, '[data-testid="contacts-section"]')
    await screenshot(a, 'contacts-group-applications.png')
    await expectAccessible(a, 'contacts join requests', { include: '[data-testid="contacts-section"]' })
    await dark(a, true)
    await screenshot(a, 'contacts-group-applications-dark.png')
    await expectAccessible(a, 'contacts join requests, dark', { include: '[data-testid="contacts-section"]' })
    await dark(a, false)
    await openConversation(a, `GROUP${groupId}`)
    const again = await openManage(a)
    await again.locator(`[data-applicant="${C}"]`).getByTestId('group-application-agree').click()
    await toastSays(a, 'success', '已同意 \u2068金牌大神阿杰\u2069 入群')
    await eventually(group, (found) => found.members.some((member) => member.userID === C), 'C in the group')
    await closeDialog(a, 'group-manage-dialog')
  })

  it('removes C from the header and invites C back, B shown as already in', async () => {
    await a.getByTestId('header-remove').click()
    const remove = a.getByTestId('group-member-action-dialog')
    // Only plain members are offered: B and C, never the owner.
    await remove.locator(`[data-person-id="${C}"]`).click()
    assert.equal(await remove.locator(`[data-person-id="${A}"]`).count(), 0)
    await remove.getByTestId('group-member-action-confirm').click()
    await a.getByRole('alertdialog', { name: '删除群成员' }).getByRole('button', { name: '确认移除' }).click()
    await toastSays(a, 'success', '已移出')
    await remove.waitFor({ state: 'detached' })
    await eventually(group, (found) => !found.members.some((member) => member.userID === C), 'C out of the group')
    // The removal's tip names A, not A's chat id.
    await a
      .getByTestId('message-system')
      .filter({ hasText: '踢出群组' })
      .filter({ hasText: /^\u2068?演示玩家\u2069?将/ })
      .waitFor()

    await a.getByTestId('header-invite').click()
    const invite = a.getByTestId('group-member-action-dialog')
    const inGroup = invite.locator(`[data-person-id="${B}"]`)
    await inGroup.filter({ hasText: '已在群' }).waitFor()
    assert.equal(await inGroup.isDisabled(), true)
    await invite.locator(`[data-person-id="${C}"]`).click()
    await readyForPicture(a, '[data-testid="group-member-action-dialog"]')
    await screenshot(a, 'group-member-invite.png')
    await expectAccessible(a, 'group invite', { include: '[data-testid="group-member-action-dialog"]' })
    await dark(a, true)
    await screenshot(a, 'group-member-invite-dark.png')
    await expectAccessible(a, 'group invite, dark', { include: '[data-testid="group-member-action-dialog"]' })
    await dark(a, false)
    await invite.getByTestId('group-member-action-confirm').click()
    await toastSays(a, 'success', '已发出邀请')
    await invite.waitFor({ state: 'detached' })
    await eventually(group, (found) => found.members.some((member) => member.userID === C), 'C back in the group')
  })

  it('saves the QR card where the save dialog points, and it decodes to the invite link', async () => {
    await a.getByTestId('group-sidebar-qr').click()
    const dialog = a.getByTestId('group-qr-dialog')
    await dialog.getByTestId('group-qr-image').waitFor()
    await readyForPicture(a, '[data-testid="group-qr-dialog"]')
    await screenshot(a, 'group-qr.png')
    await expectAccessible(a, 'group QR card', { include: '[data-testid="group-qr-dialog"]' })
    await dark(a, true)
    await screenshot(a, 'group-qr-dark.png')
    await expectAccessible(a, 'group QR card, dark', { include: '[data-testid="group-qr-dialog"]' })
    await dark(a, false)
    const since = aShell.messages.length
    await dialog.getByTestId('group-qr-save').click()
    const target = join(downloads, 'chosen.png')
    const asked = await aShell.answerDialog(target, { since })
    assert.equal(asked.type, 'save')
    await toastSays(a, 'success', '群二维码已保存')
    const saved = await readFile(target)
    const { width, height, data } = await a.evaluate(async (base64) => {
      const image = new Image()
      image.src = `data:image/png;base64,${base64}`
      await image.decode()
      const canvas = document.createElement('canvas')
      canvas.width = image.naturalWidth
      canvas.height = image.naturalHeight
      const ctx = canvas.getContext('2d')
      ctx.drawImage(image, 0, 0)
      const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data
      let binary = ''
      for (let at = 0; at < pixels.length; at += 0x8000) binary += String.fromCharCode(...pixels.subarray(at, at + 0x8000))
      return { width: canvas.width, height: canvas.height, data: btoa(binary) }
    }, saved.toString('base64'))
    const code = jsQR(new Uint8ClampedArray(Buffer.from(data, 'base64')), width, height)
    const origin = new URL(runtime.baseUrls[0]).origin
    assert.equal(code?.data, `${origin}/invite?type=group&groupNo=${groupNo}`)
    await closeDialog(a, 'group-qr-dialog')
  })

  it('filters the loaded members when the cloud member search is off', async () => {
    await standin.chat.setSwitch('searchCloudGroupMembers', {
      code: 60020,
      message: 'cloud search off',
    })
    try {
      // The conversation opened afresh, so the sidebar has loaded C as a member.
      await a.getByTestId('system-entry-groups').click()
      await a.getByTestId('community-group-pane').waitFor()
      await openConversation(a, `GROUP${groupId}`)
      await a.locator(`[data-testid="group-sidebar-members"] [data-member-id="${C}"]`).waitFor()
      await a.getByTestId('group-sidebar-search-toggle').click()
      // A knows C under the remark "阿杰教练".
      await a.getByTestId('group-sidebar-search').fill('教练')
      const members = a.getByTestId('group-sidebar-members')
      await a.locator('.side-reason').waitFor()
      await eventually(
        () => members.locator('[data-member-id]').evaluateAll((rows) => rows.map((row) => row.dataset.memberId)),
        (ids) => ids.length === 1 && ids[0] === C,
        'only C listed',
      )
      await a.getByTestId('group-sidebar-search-toggle').click()
    } finally {
      await standin.chat.setSwitch('searchCloudGroupMembers', null)
    }
  })

  it('makes B an admin, found through the member search and chosen by keyboard', async () => {
    const manage = await openManage(a)
    await manage.getByTestId('group-manage-admin-add').click()
    const picker = a.getByTestId('group-member-picker')
    await picker.locator(`[data-member-id="${C}"]`).waitFor()
    // The owner ("演示玩家") matches too but is never offered.
    await picker.getByTestId('group-member-picker-search').fill('演示')
    const ids = () => picker.locator('[data-member-id]').evaluateAll((rows) => rows.map((row) => row.dataset.memberId))
    await eventually(ids, (found) => found.length === 1 && found[0] === B, 'only B found')
    // Tab from the field reaches the rows' one stop; Space chooses.
    await a.keyboard.press('Tab')
    assert.equal(await a.evaluate(() => document.activeElement?.dataset.memberId), B)
    await a.keyboard.press('Space')
    await picker.getByTestId('group-member-picker-confirm').click()
    await toastSays(a, 'success', '管理员已更新')
    await picker.waitFor({ state: 'detached' })
    await eventually(group, (found) => found.members.find((member) => member.userID === B)?.role === 'Admin', 'B an admin')
    await closeDialog(a, 'group-manage-dialog')
  })

  it('switches 全员禁言 on and off, sets 邀请选项, and removes B from the admin list', async () => {
    const manage = await openManage(a)
    await manage.getByRole('button', { name: '查看管理员列表' }).click()
    const admins = manage.getByRole('region', { name: '管理员列表' })
    await admins.locator(`[data-member-id="${B}"]`).waitFor()

    await manage.getByTestId('group-manage-mute-all').click()
    await toastSays(a, 'success', '已开启全员禁言')
    await eventually(group, (found) => found.muteAllMembers === true, 'everyone muted')
    await eventually(
      () => manage.getByTestId('group-manage-mute-all').getAttribute('aria-checked'),
      (checked) => checked === 'true',
      'the switch on',
    )
    await manage.getByTestId('group-manage-mute-all').click()
    await toastSays(a, 'success', '已关闭全员禁言')
    await eventually(group, (found) => found.muteAllMembers === false, 'everyone may speak')

    await manage.getByTestId('group-manage-invite-option').selectOption('NeedPermission')
    await toastSays(a, 'success', '邀请选项已更新')
    await eventually(group, (found) => found.inviteOption === 'NeedPermission', 'invites need consent')

    await admins.locator(`[data-member-id="${B}"]`).getByRole('button', { name: '移除' }).click()
    await toastSays(a, 'success', '已取消管理员')
    await admins.getByText('暂无管理员').waitFor()
    await eventually(group, (found) => found.members.find((member) => member.userID === B)?.role === 'Member', 'B a plain member again')
    // Escape folds the open list first, then closes the dialog.
    await a.keyboard.press('Escape')
    await admins.waitFor({ state: 'detached' })
    assert.equal(await manage.isVisible(), true)
    await closeDialog(a, 'group-manage-dialog')
  })

  it('hands the group to B, found through the member search from the header', async () => {
    await a.getByTestId('header-more').click()
    await a.getByTestId('header-action-transfer-owner').click()
    const picker = a.getByTestId('group-member-picker')
    await picker.locator(`[data-member-id="${C}"]`).waitFor()
    // A ("演示玩家") is never offered.
    await picker.getByTestId('group-member-picker-search').fill('演示')
    await eventually(
      () => picker.locator('[data-member-id]').evaluateAll((rows) => rows.map((row) => row.dataset.memberId)),
      (ids) => ids.length === 1 && ids[0] === B,
      'only B found',
    )
    await picker.locator(`[data-member-id="${B}"]`).click()
    await expectAccessible(a, 'new owner picker', { include: '[data-testid="group-member-picker"]' })
    await picker.getByTestId('group-member-picker-confirm').click()
    await a.getByRole('button', { name: '确认转让' }).last().click()
    await toastSays(a, 'success', '已转让')
    await eventually(group, (found) => found.ownerID === B, 'B the owner')
  })

  it('lists the public group in the directory', async () => {
    await c.keyboard.press('Escape')
    await c.getByTestId('add-friend-group-dialog').waitFor({ state: 'detached' })
    await c.getByTestId('workspace-nav-chats').click()
    await c.getByTestId('system-entry-groups').click()
    const pane = c.getByTestId('community-group-pane')
    await pane.locator(`[data-group-no="${groupNo}"]`).click()
    await pane.getByTestId('join-group-enter').waitFor()
    await readyForPicture(c, '[data-testid="community-group-pane"]')
    await screenshot(c, 'group-directory.png')
    await expectAccessible(c, 'group directory', { include: '[data-testid="community-group-pane"]' })
    await dark(c, true)
    await screenshot(c, 'group-directory-dark.png')
    await expectAccessible(c, 'group directory, dark', { include: '[data-testid="community-group-pane"]' })
    await dark(c, false)
  })
})
