// @vitest-environment node
// The app settings repository, the feature entitlements and the chat bootstrap
// configuration against the in-process stand-in: encrypted answers decrypted, switches
// set through the admin API, the configuration cached for a start without the server.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../test/standin.js'
import { AppBootstrapConfigService, resetChatBootstrapConfig } from '../chat/bootstrapConfig.js'
import { createAppSettingRepository } from '../appSettingRepository.js'
import { AppFeatureEntitlementService, FeatureCode } from '../featureEntitlements.js'

const env = useStandin()
let shell
beforeEach(() => {
  shell = createShellStore()
})
afterEach(resetChatBootstrapConfig)

function windowWithSettings() {
  const win = openWindow(shell, { baseUrls: [env.standin.origin] })
  const repository = createAppSettingRepository(win.http)
  const entitlements = new AppFeatureEntitlementService({ getFeatures: () => repository.getFeatures(), document: null })
  const bootstrap = new AppBootstrapConfigService({
    storage: win.storage,
    loadImConfig: () => repository.loadImConfig(),
    loadEntitlements: () => entitlements.load(),
  })
  return { win, repository, entitlements, bootstrap }
}

describe('app settings against the stand-in', () => {
  it('starts the chat configuration and the entitlements before sign-in, from encrypted answers', async () => {
    const { win, entitlements, bootstrap } = windowWithSettings()
    expect(await bootstrap.init()).toBe(true)
    expect(bootstrap.config).toEqual({ imSdkAppId: 1400000001, imEdition: 'prod', serverAdmin: 'administrator', businessNoticeSender: 'quillo_notice' })
    expect(JSON.parse(shell.get('im_bootstrap_config_cache')).appId).toBe(1400000001)

    // Both answers crossed the wire encrypted, without a token.
    const answers = win.wire.filter(({ config }) => /\/app\/setting\/(features|imConfig)$/.test(config.url))
    expect(answers).toHaveLength(2)
    for (const { config, response, rawData } of answers) {
      expect(config.headers.has('Authorization')).toBe(false)
      expect(response.headers['response-encrypt']).toBe('request-key')
      expect(rawData).toMatch(/^[A-Za-z0-9+/]+={0,2}$/)
    }

    expect([entitlements.loaded, entitlements.starShowEnabled, entitlements.disputeContactHours]).toEqual([true, true, 24])
    expect(entitlements.canUse(FeatureCode.readReceipt)).toBe(true)
    expect([entitlements.canUse(FeatureCode.voiceToText), entitlements.deniedReason(FeatureCode.voiceToText)]).toEqual([false, '开通会员后可使用语音转文字'])

    await env.admin.setAppSettings({
      features: {
        starShowEnabled: false,
        featureEntitlements: { readReceiptEnabled: 'no', rules: [{ featureCode: 'read_receipt', enabled: 'yes', canUse: 1 }] },
      },
    })
    await entitlements.load()
    expect([entitlements.canUse(FeatureCode.readReceipt), entitlements.starShowEnabled]).toEqual([false, false])
  })

  it('starts the chat from the cache while the server fails, and closes the entitlements', async () => {
    await windowWithSettings().bootstrap.init()
    resetChatBootstrapConfig()
    await env.admin.setFault('app.imConfig', { status: 503 })
    await env.admin.setFault('app.features', { code: 500, msg: '维护中' })

    const { bootstrap, entitlements, repository } = windowWithSettings()
    expect(await bootstrap.init()).toBe(true)
    expect(bootstrap.config.imSdkAppId).toBe(1400000001)
    expect([entitlements.loaded, entitlements.canUse(FeatureCode.onlineStatus)]).toEqual([false, false])
    await expect(repository.getFeatures()).rejects.toThrow('维护中')
  })

  it('checks for updates, reads pages and contact data, and keeps feedback with its reply', async () => {
    const { win, repository } = windowWithSettings()
    await env.admin.setAppSettings({ update: { latestVersion: '1.5.0', changelogHtml: '<p>修复</p>' } })
    expect(await repository.checkUpdate('windows', '1.4.3', null, 'v2')).toMatchObject({
      hasUpdate: true,
      forceUpdate: false,
      latestVersion: '1.5.0',
      changelogHtml: '<p>修复</p>',
    })
    expect((await repository.checkUpdate('windows', '1.5.0', null, 'v2')).hasUpdate).toBe(false)
    expect((await repository.getPage('user_agreement', 'windows')).title).toBe('用户协议')
    await expect(repository.getPage('missing', 'windows')).rejects.toThrow('页面不存在')
    expect(await repository.getContact()).toMatchObject({ serviceUrl: 'https://quillo.example/help', feedbackDisabled: false })

    await signIn(win)
    expect(await repository.submitFeedback('windows', '1.4.3', null, '', 'qq 1', '消息发送慢', JSON.stringify([`${env.standin.origin}/files/1/a.png`]))).toBe(
      true,
    )
    const [record] = await repository.loadFeedbacks()
    expect(record).toMatchObject({ content: '消息发送慢', status: 'submitted', reply: '' })
    await env.admin.replyFeedback(record.id, { status: 'closed', reply: '已优化' })
    expect(await repository.loadFeedbacks()).toEqual([{ ...record, status: 'closed', reply: '已优化' }])
  })
})
