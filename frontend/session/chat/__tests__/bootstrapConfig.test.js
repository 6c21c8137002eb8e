// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { AppBootstrapConfigService, chatBootstrapConfig, resetChatBootstrapConfig } from '../bootstrapConfig.js'
import { isServiceAccount } from '../chatAccounts.js'

const CACHE_KEY = 'im_bootstrap_config_cache'

function memoryStorage(entries = {}) {
  const values = new Map(Object.entries(entries))
  return { values, get: (key) => (values.has(key) ? values.get(key) : null), set: (key, value) => values.set(key, String(value)) }
}

function service({ cached, answer, entitlements = async () => {} } = {}) {
  const storage = memoryStorage(cached === undefined ? {} : { [CACHE_KEY]: cached })
  const loadImConfig = vi.fn(async () => {
    if (answer instanceof Error) throw answer
    return answer
  })
  const loadEntitlements = vi.fn(entitlements)
  return { storage, loadImConfig, loadEntitlements, service: new AppBootstrapConfigService({ storage, loadImConfig, loadEntitlements }) }
}

afterEach(resetChatBootstrapConfig)

describe('chat bootstrap configuration', () => {
  it('reads the id, edition and accounts as the server may spell them', () => {
    const { service: config } = service()
    expect(config.applyConfig({ sdkAppId: '1400', edition: ' Trial ', server_admin: ' Admin ' })).toBe(true)
    expect(config.config).toEqual({ imSdkAppId: 1400, imEdition: 'trial', serverAdmin: 'Admin', businessNoticeSender: 'Admin' })
    expect(config.isImTrial).toBe(true)
    expect([config.isOfficialAccount('admin'), config.isOfficialAccount(' Admin '), config.isOfficialAccount('other'), config.isOfficialAccount('')]).toEqual([
      true,
      true,
      false,
      false,
    ])
    expect([config.isBusinessNoticeSender('Admin'), config.isBusinessNoticeSender('admin'), config.isBusinessNoticeSender('')]).toEqual([true, false, false])

    // One without a usable id is refused and changes nothing.
    for (const refused of [{ appId: 0, edition: 'prod' }, { appId: 'abc' }, { imSdkAppId: -3 }, {}, null, 'x'])
      expect(config.applyConfig(refused), JSON.stringify(refused)).toBe(false)
    expect(config.config.imSdkAppId).toBe(1400)

    expect(config.applyConfig({ imSdkAppId: 7, imEdition: 'EXPERIENCE', businessNoticeSender: 'notice' })).toBe(true)
    expect([config.isImTrial, config.config.serverAdmin, config.isOfficialAccount('notice'), config.isBusinessNoticeSender('notice')]).toEqual([
      true,
      '',
      false,
      true,
    ])
    expect(config.applyConfig({ appid: 8, im_edition: '  ' })).toBe(true)
    expect([config.config.imEdition, config.isImTrial]).toEqual(['prod', false])
  })
})

describe('loading the chat bootstrap configuration', () => {
  const server = { appId: 1400000001, edition: 'prod', serverAdmin: 'administrator', businessNoticeSender: 'quillo_notice' }

  it('takes the server object, caches it, and loads the entitlements beside it', async () => {
    let release
    const {
      service: config,
      storage,
      loadImConfig,
      loadEntitlements,
    } = service({ answer: server, entitlements: () => new Promise((resolve) => (release = resolve)) })
    const started = config.init()
    await vi.waitFor(() => expect(loadEntitlements).toHaveBeenCalled())
    expect(loadImConfig).toHaveBeenCalledTimes(1)
    let done = false
    started.then(() => (done = true))
    await Promise.resolve()
    // Not done until the entitlements are.
    expect(done).toBe(false)
    release()
    expect(await started).toBe(true)
    expect(JSON.parse(storage.get(CACHE_KEY))).toEqual(server)
    expect(isServiceAccount('quillo_notice')).toBe(true)
  })

  it('starts from the cache and keeps it when the server fails or sends no id', async () => {
    const cached = JSON.stringify({ appId: '1400000009', edition: 'trial', serverAdmin: 'admin' })
    for (const answer of [new Error('offline'), {}, { appId: 0 }]) {
      const { service: config, storage } = service({ cached, answer, entitlements: async () => Promise.reject(new Error('also offline')) })
      expect(await config.init()).toBe(true)
      expect(chatBootstrapConfig()).toEqual({ imSdkAppId: 1400000009, imEdition: 'trial', serverAdmin: 'admin', businessNoticeSender: 'admin' })
      expect(storage.get(CACHE_KEY)).toBe(cached)
      resetChatBootstrapConfig()
    }
  })

  it('answers false without an id from anywhere, and the server wins over the cache', async () => {
    for (const cached of [undefined, '', 'not json', '[1]', '{"appId":0}']) {
      const { service: config } = service({ cached, answer: new Error('offline') })
      expect(await config.init(), String(cached)).toBe(false)
    }
    const { service: config, storage } = service({ cached: JSON.stringify({ appId: 5 }), answer: { ...server, appId: 6 } })
    expect(await config.init()).toBe(true)
    expect([chatBootstrapConfig().imSdkAppId, JSON.parse(storage.get(CACHE_KEY)).appId]).toEqual([6, 6])
  })
})
