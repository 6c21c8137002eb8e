import { describe, expect, it, vi } from 'vitest'
import { computed, ref } from 'vue'
import { createUpdateCheck, updateCooldownKey } from '../composables/useUpdateCheck.js'

describe('the update cooldown key', () => {
  it.each([
    ['windows', '2.1.0', '315', 'update_prompt_cooldown_windows_2_1_0_315'],
    ['windows', '2.1.0-beta_1', '', 'update_prompt_cooldown_windows_2_1_0-beta_1_0'],
    ['windows', '2.1.0+国际/版', null, 'update_prompt_cooldown_windows_2_1_0______0'],
    ['macos', '', undefined, 'update_prompt_cooldown_macos__0'],
  ])('%s %j %j -> %s', (platform, version, build, key) => {
    expect(updateCooldownKey(platform, version, build)).toBe(key)
  })
})

const OPTIONAL = {
  hasUpdate: true,
  forceUpdate: false,
  latestVersion: '2.1.0',
  latestBuild: '315',
  updateUrl: 'https://dl.example.com/setup.exe',
  changelogHtml: '',
}

function setup(answer, { version = '2.0.0', opened = true } = {}) {
  const values = new Map()
  const store = { get: (key) => values.get(key) ?? null, set: (key, value) => values.set(key, value) }
  const notify = { info: vi.fn(), warning: vi.fn() }
  const repository = { checkUpdate: vi.fn(async () => (answer instanceof Error ? Promise.reject(answer) : answer)) }
  const busy = ref(false)
  const controller = { busy, progressLabel: computed(() => ''), installFromDownloadUrl: vi.fn(async () => 'unavailable') }
  const openUrl = vi.fn(async () => opened)
  const clock = { now: 1_000_000 }
  const check = createUpdateCheck({
    repository,
    readVersion: async () => version,
    platform: () => 'windows',
    store,
    notify,
    now: () => clock.now,
    controller,
    openUrl,
  })
  let released = false
  check.gate.then(() => (released = true))
  const gateReleased = async () => {
    await new Promise((resolve) => setTimeout(resolve, 0))
    return released
  }
  return { check, values, notify, repository, controller, openUrl, clock, gateReleased }
}

describe('the workspace update check', () => {
  it('asks with the version and channel v2; quiet when silent, says so when asked; releases the gate after a silent check', async () => {
    const { check, notify, repository, gateReleased } = setup({ ...OPTIONAL, hasUpdate: false })
    await check.run(true)
    expect(repository.checkUpdate).toHaveBeenCalledWith('windows', '2.0.0', undefined, 'v2')
    expect(notify.info).toHaveBeenCalledWith('已是最新版本')
    expect(await gateReleased()).toBe(false)
    await check.run(false)
    expect([notify.info.mock.calls.length, await gateReleased()]).toEqual([1, true])
  })

  it('puts an optional update off for a day on silent checks only', async () => {
    const { check, values, clock, gateReleased } = setup(OPTIONAL)
    await check.run(false)
    expect(check.state.prompt).toMatchObject({ latestVersion: '2.1.0', currentVersion: '2.0.0', platform: 'windows' })
    expect(await gateReleased()).toBe(false)
    check.dismiss()
    expect([check.state.prompt, values.get('update_prompt_cooldown_windows_2_1_0_315'), await gateReleased()]).toEqual([
      null,
      String(1_000_000 + 86_400_000),
      true,
    ])

    clock.now += 86_399_999
    await check.run(false)
    expect(check.state.prompt).toBeNull()
    await check.run(true)
    expect(check.state.prompt).not.toBeNull()
    check.dismiss()
    clock.now += 86_400_000
    await check.run(false)
    expect(check.state.prompt).not.toBeNull()
  })

  it('cannot put off a forced update with an address, nor any update while one runs', async () => {
    const { check, values, controller } = setup({ ...OPTIONAL, forceUpdate: true })
    await check.run(false)
    check.dismiss()
    expect([check.state.prompt !== null, values.size]).toEqual([true, 0])

    const optional = setup(OPTIONAL)
    await optional.check.run(false)
    optional.controller.busy.value = true
    optional.check.dismiss()
    expect(optional.check.state.prompt).not.toBeNull()
    expect(controller.busy.value).toBe(false)
  })

  it('warns on a failed manual check with the server text or its own', async () => {
    const failing = setup(new Error('服务维护中'))
    await failing.check.run(true)
    expect(failing.notify.warning).toHaveBeenCalledWith('服务维护中')
    const blank = setup(new Error(' '))
    await blank.check.run(true)
    expect(blank.notify.warning).toHaveBeenCalledWith('检查更新失败')
    await blank.check.run(false)
    expect(blank.notify.warning).toHaveBeenCalledTimes(1)
  })

  it('updates: installs, opens the download page, then closes an optional prompt; a page that cannot open keeps it', async () => {
    const { check, controller, openUrl, gateReleased } = setup(OPTIONAL)
    await check.run(false)
    await check.update()
    expect(controller.installFromDownloadUrl).toHaveBeenCalledWith('https://dl.example.com/setup.exe')
    expect(openUrl).toHaveBeenCalledWith('https://dl.example.com/setup.exe')
    expect([check.state.prompt, await gateReleased()]).toEqual([null, true])

    const refused = setup(OPTIONAL, { opened: false })
    await refused.check.run(false)
    await refused.check.update()
    expect(refused.notify.warning).toHaveBeenCalledWith('暂时无法打开更新链接')
    expect(refused.check.state.prompt).not.toBeNull()

    const noAddress = setup({ ...OPTIONAL, updateUrl: '' })
    await noAddress.check.run(false)
    await noAddress.check.update()
    expect(noAddress.notify.warning).toHaveBeenCalledWith('当前版本暂未提供更新地址')
    expect(noAddress.openUrl).not.toHaveBeenCalled()
  })
})

describe('the update prompt', () => {
  it('offers no way around a forced update with an address: no button, Escape, nor mask', async () => {
    const { mount, unmountAll } = await import('../../../test/mount.js')
    const UpdatePrompt = (await import('../components/UpdatePrompt.vue')).default
    const { check, values } = setup({ ...OPTIONAL, forceUpdate: true, latestBuild: '' })
    await check.run(false)
    const { root } = mount(UpdatePrompt, { check })
    await Promise.resolve()
    const $ = (id) => root.querySelector(`[data-testid="${id}"]`)
    expect([$('update-prompt-subtitle').textContent, $('update-prompt-latest').textContent, $('update-prompt-later')]).toEqual([
      '此版本已停止提供服务',
      '2.1.0',
      null,
    ])
    expect($('update-prompt-notes').textContent).toContain('本次更新暂未提供更新说明。')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    root.querySelector('.dialog-mask').click()
    expect([check.state.prompt !== null, values.size]).toEqual([true, 0])
    unmountAll()
  })
})
