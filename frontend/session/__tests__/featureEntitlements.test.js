import { describe, expect, it, vi } from 'vitest'
import { computed } from 'vue'
import { AppFeatureEntitlementService, FeatureCode, entitlementBool } from '../featureEntitlements.js'

const allOn = { onlineStatusEnabled: true, messageTranslationEnabled: true, voiceToTextEnabled: true, readReceiptEnabled: true }
const rule = (featureCode, values = {}) => ({ featureCode, enabled: true, canUse: true, ...values })

// A document whose visibility a test switches.
function fakeDocument() {
  const target = new EventTarget()
  target.visibilityState = 'visible'
  target.show = (state) => {
    target.visibilityState = state
    target.dispatchEvent(new Event('visibilitychange'))
  }
  return target
}

const features = (featureEntitlements, values = {}) => ({
  starShowEnabled: true,
  messageSearchEnabled: true,
  disputeContactHours: 36,
  featureEntitlements,
  ...values,
})

describe('entitlements', () => {
  it('reads rule flags as booleans, 1, or the known words, anything else as the default', () => {
    const table = [
      [true, true],
      [1, true],
      [2, false],
      [' Yes ', true],
      ['1', true],
      ['NO', false],
      ['0', false],
      ['', false],
      ['on', false],
      [null, false],
    ]
    for (const [value, expected] of table) expect(entitlementBool(value), JSON.stringify(value)).toBe(expected)
    expect([entitlementBool('', true), entitlementBool('maybe', true), entitlementBool('false', true)]).toEqual([true, true, false])
  })

  it('allows a feature only when loaded, its master switch on and its rule enabled and usable', () => {
    // [entitlements, code, canUse]
    const table = [
      [{ ...allOn, rules: [rule('read_receipt')] }, 'read_receipt', true],
      [{ ...allOn, readReceiptEnabled: false, rules: [rule('read_receipt', { enabled: 'yes', canUse: 1 })] }, 'read_receipt', false],
      [{ ...allOn, rules: [rule('read_receipt', { enabled: 'on' })] }, 'read_receipt', false],
      [{ ...allOn, rules: [rule('read_receipt', { canUse: 0 })] }, 'read_receipt', false],
      [{ ...allOn, rules: [] }, 'read_receipt', false],
      [{ ...allOn, onlineStatusEnabled: 'false', rules: [rule('device_model')] }, 'device_model', false],
      [{ ...allOn, messageTranslationEnabled: false, onlineStatusEnabled: 'TRUE', rules: [rule('device_model')] }, 'device_model', true],
      [{ ...allOn, rules: [rule('voice_to_text'), rule(' voice_to_text ', { canUse: false })] }, 'voice_to_text', false],
      [{ ...allOn, rules: [rule('gift_effects')] }, 'gift_effects', false],
      [{ ...allOn, rules: [rule('toString')] }, 'toString', false],
      [{ ...allOn, rules: 'all' }, 'online_status', false],
      [null, 'online_status', false],
      [[rule('online_status')], 'online_status', false],
    ]
    for (const [entitlements, code, allowed] of table) {
      const service = new AppFeatureEntitlementService({ document: null })
      service.apply(entitlements)
      expect(service.canUse(code), JSON.stringify([entitlements, code])).toBe(allowed)
    }
  })

  it('keeps the last rule of a code, its level whole and not negative, and its refusal text', () => {
    const service = new AppFeatureEntitlementService({ document: null })
    service.apply({
      rules: [
        rule('message_translation', { minVipLevel: 9 }),
        rule(' message_translation ', { minVipLevel: '2.7', deniedReason: ' 开通会员后可用 ' }),
        rule('voice_to_text', { minVipLevel: -3 }),
        { featureCode: ' ' },
        'read_receipt',
      ],
    })
    expect(service.rules).toEqual({
      message_translation: { featureCode: 'message_translation', enabled: true, canUse: true, minVipLevel: 2, deniedReason: '开通会员后可用' },
      voice_to_text: { featureCode: 'voice_to_text', enabled: true, canUse: true, minVipLevel: 0, deniedReason: '' },
    })
    expect(service.loaded).toBe(true)
    expect([
      service.deniedReason('message_translation'),
      service.deniedReason('voice_to_text'),
      service.deniedReason('voice_to_text', '需要会员'),
      service.deniedReason('x'),
    ]).toEqual(['开通会员后可用', '暂无使用权限', '需要会员', '暂无使用权限'])
    expect(Object.values(FeatureCode)).toEqual(['online_status', 'message_translation', 'voice_to_text', 'read_receipt', 'device_model'])
  })
})

describe('loading the entitlements', () => {
  it('runs one load at a time, takes the switches, and closes everything on failure but the dispute hours', async () => {
    let answer
    const getFeatures = vi.fn(() => answer)
    const service = new AppFeatureEntitlementService({ getFeatures, document: null })
    const allowed = computed(() => service.canUse('read_receipt'))
    const revisions = computed(() => service.revision)
    expect([service.loaded, service.starShowEnabled, service.messageSearchEnabled, service.disputeContactHours, allowed.value]).toEqual([
      false,
      false,
      false,
      24,
      false,
    ])

    let release
    answer = new Promise((resolve) => (release = resolve))
    const first = service.load()
    expect(service.load()).toBe(first)
    release(features({ ...allOn, rules: [rule('read_receipt')] }))
    await first
    expect(getFeatures).toHaveBeenCalledTimes(1)
    expect([service.loaded, service.starShowEnabled, service.messageSearchEnabled, service.disputeContactHours, allowed.value]).toEqual([
      true,
      true,
      true,
      36,
      true,
    ])
    expect(revisions.value).toBe(1)

    answer = Promise.reject(new Error('offline'))
    await service.load()
    expect([service.loaded, service.starShowEnabled, service.messageSearchEnabled, service.disputeContactHours, allowed.value]).toEqual([
      false,
      false,
      false,
      36,
      false,
    ])
    expect(service.readReceiptEnabled).toBe(false)
    expect(revisions.value).toBe(2)

    // A getter that throws at once still ends the load.
    getFeatures.mockImplementationOnce(() => {
      throw new Error('broken')
    })
    await service.load()
    answer = features(null)
    await service.load()
    expect(getFeatures).toHaveBeenCalledTimes(4)
    expect(service.loaded).toBe(false)
  })

  it('loads again when the page becomes visible, from the first load on, only while loaded and idle', async () => {
    const document = fakeDocument()
    const getFeatures = vi.fn(async () => features({ ...allOn, rules: [] }))
    const service = new AppFeatureEntitlementService({ getFeatures, document })
    document.show('visible')
    expect(getFeatures).not.toHaveBeenCalled()

    await service.load()
    document.show('hidden')
    expect(getFeatures).toHaveBeenCalledTimes(1)
    document.show('visible')
    document.show('visible')
    expect(getFeatures).toHaveBeenCalledTimes(2)
    await vi.waitFor(() => expect(service.loaded).toBe(true))
    await service.load()

    getFeatures.mockRejectedValueOnce(new Error('offline'))
    await service.load()
    const calls = getFeatures.mock.calls.length
    document.show('visible')
    expect(getFeatures).toHaveBeenCalledTimes(calls)
  })
})
