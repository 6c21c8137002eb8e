// @vitest-environment node
// The guard features call before actions closed to minors, and the host bridge behind the
// prompts it shows.
import { describe, expect, it, vi } from 'vitest'
import { computed, shallowRef } from 'vue'
import { DEFAULT_YOUTH_STATUS } from '../youthRepository.js'
import { YouthAction, createYouthModeGuard } from '../youthModeGuard.js'
import { createYouthModeHostBridge } from '../youthModeHostBridge.js'

function setup(values = {}, { host = true } = {}) {
  const status = shallowRef({ ...DEFAULT_YOUTH_STATUS, ...values })
  const service = {
    status,
    restricted: computed(() => status.value.enabled),
    shouldShowDailyPrompt: vi.fn(() => true),
    markDailyPromptShown: vi.fn(),
    shouldShowForcedNotice: vi.fn(() => true),
    markForcedNoticeShown: vi.fn(),
  }
  const requestPage = vi.fn()
  const bridge = createYouthModeHostBridge({ requestPage })
  bridge.setHostMounted(host)
  const notify = { warning: vi.fn(), success: vi.fn() }
  return { guard: createYouthModeGuard({ service, bridge, notify }), service, bridge, notify, requestPage }
}

const flush = () => new Promise((resolve) => setTimeout(resolve))

describe('youthModeGuard', () => {
  it.each(Object.entries(YouthAction))('blocks %s ("%s") only while youth mode is on', (_, action) => {
    const on = setup({ enabled: true })
    expect([on.guard.restricted, on.guard.blocks(action), on.notify.warning.mock.calls]).toEqual([true, true, [[`青少年模式下暂不支持${action}`]]])
    const off = setup({ enabled: false })
    expect([off.guard.restricted, off.guard.blocks(action), off.notify.warning.mock.calls]).toEqual([false, false, []])
  })

  it('blocks the withdrawal only when the real-name data forced youth mode', () => {
    const chosen = setup({ enabled: true })
    const forced = setup({ enabled: true, forced: true })
    expect([chosen.guard.blocksWithdraw(), forced.guard.blocksWithdraw()]).toEqual([false, true])
    expect(forced.notify.warning).toHaveBeenCalledWith('根据实名信息你未满 18 周岁，暂不能提现')
  })

  it('opens the page when the daily invitation is accepted, and marks it shown either way', async () => {
    const { guard, bridge, service } = setup()
    const shown = guard.maybeShowDailyPrompt()
    expect([bridge.prompt.value.kind, service.markDailyPromptShown.mock.calls.length]).toEqual(['daily', 1])
    bridge.resolvePrompt(true)
    await shown
    expect(bridge.pageOpen.value).toBe(true)
  })

  it('leads a forced user without a password to the setup, one with a password to the page', async () => {
    const without = setup({ enabled: true, forced: true })
    const noticed = without.guard.maybeShowForcedNotice()
    without.bridge.resolvePrompt(true)
    await flush()
    expect(without.bridge.setup.value).not.toBeNull()
    without.bridge.resolvePasswordSetup(true)
    await noticed
    expect([without.notify.success.mock.calls, without.bridge.pageOpen.value]).toEqual([[['监护密码已设置']], false])

    const withPassword = setup({ enabled: true, forced: true, passwordSet: true })
    const shown = withPassword.guard.showForcedNotice()
    withPassword.bridge.resolvePrompt(true)
    await shown
    expect([withPassword.bridge.pageOpen.value, withPassword.service.markForcedNoticeShown.mock.calls.length]).toEqual([true, 1])
  })

  // The status before the real-name check, what the service answers after it.
  it.each([
    ['turned on by the check', {}, { enabled: true, forced: true }, 'forced'],
    ['forced already (a notice seen before)', { enabled: true, forced: true }, { enabled: true, forced: true }, null],
    ['an adult passing', {}, { enabled: false }, null],
    ['the status load failing', {}, new Error('offline'), null],
  ])('after a real-name check: %s', async (_, before, after, prompt) => {
    const { guard, service, bridge } = setup(before)
    service.load = vi.fn(async () => {
      if (after instanceof Error) throw after
      service.status.value = { ...DEFAULT_YOUTH_STATUS, ...after }
    })
    const done = guard.afterRealNameCheck()
    await flush()
    expect([service.load.mock.calls.length, bridge.prompt.value?.kind ?? null]).toEqual([1, prompt])
    if (prompt) bridge.resolvePrompt(false)
    await done
    expect(service.markForcedNoticeShown.mock.calls.length).toBe(prompt ? 1 : 0)
  })
})

describe('youthModeHostBridge', () => {
  it('answers false without a host, and asks the main window for the page', async () => {
    const { bridge, requestPage } = setup({}, { host: false })
    expect([await bridge.showPrompt('daily'), await bridge.openPasswordSetup()]).toEqual([false, false])
    bridge.openPage()
    expect([bridge.pageOpen.value, requestPage.mock.calls.length]).toEqual([false, 1])
  })

  it('answers the older prompt false when a new one comes, and every pending one false when the host goes', async () => {
    const { bridge } = setup()
    const first = bridge.showPrompt('daily')
    const second = bridge.showPrompt('forced')
    expect([await first, bridge.prompt.value.kind]).toEqual([false, 'forced'])
    const setupAsked = bridge.openPasswordSetup()
    bridge.openPage()
    bridge.setHostMounted(false)
    expect([await second, await setupAsked, bridge.prompt.value, bridge.setup.value, bridge.pageOpen.value]).toEqual([false, false, null, null, false])
  })
})
