// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ApiError } from '../../api/envelope.js'
import { SettingsFallback, createAppSettingRepository, feedbackStatusLabel, settingsBool } from '../appSettingRepository.js'

function fakeHttp(answers = {}) {
  const calls = []
  const answer = async (method, path, body, config = {}) => {
    calls.push({ method, path, body, ...config })
    const found = answers[`${method} ${path}`]
    const value = typeof found === 'function' ? found() : found
    if (value instanceof Error) throw value
    return { data: value ?? { code: 200, msg: '', data: null } }
  }
  return { calls, get: (path, config) => answer('GET', path, undefined, config), post: (path, body, config) => answer('POST', path, body, config) }
}
const ok = (data) => ({ code: 200, msg: '操作成功', data })

describe('settings values', () => {
  it('reads a switch as a boolean, the number 1, or the words true, 1, yes', () => {
    const table = [
      [true, true],
      [false, false],
      [1, true],
      [2, false],
      [' YES ', true],
      ['1', true],
      ['y', false],
      ['on', false],
      [null, false],
      [{}, false],
    ]
    for (const [value, expected] of table) expect(settingsBool(value), JSON.stringify(value)).toBe(expected)
  })

  it('reads the feature switches in either case, the dispute hours as a whole number above 0 else 24', async () => {
    let data = {
      wallet_enabled: 'yes',
      premiumIdPurchaseEnabled: 1,
      star_show_enabled: true,
      messageSearchEnabled: 'no',
      disputeContactHours: 36.9,
      featureEntitlements: { rules: [] },
    }
    const repository = createAppSettingRepository(fakeHttp({ 'GET /app/setting/features': () => ok(data) }))
    expect(await repository.getFeatures()).toEqual({
      walletEnabled: true,
      premiumIdPurchaseEnabled: true,
      starShowEnabled: true,
      messageSearchEnabled: false,
      disputeContactHours: 36,
      featureEntitlements: { rules: [] },
    })
    for (const [hours, expected] of [
      [0, 24],
      [-5, 24],
      ['abc', 24],
      ['', 24],
      ['48', 48],
      [0.5, 24],
      [null, 24],
    ]) {
      data = { dispute_contact_hours: hours, feature_entitlements: [1] }
      const features = await repository.getFeatures()
      expect([features.disputeContactHours, features.featureEntitlements], String(hours)).toEqual([expected, null])
    }
  })

  it('reads the update check, pages and contact data by their first non-blank alias', async () => {
    const repository = createAppSettingRepository(
      fakeHttp({
        'GET /app/setting/checkUpdate': ok({
          hasUpdate: 'TRUE',
          forceUpdate: 0,
          latestVersion: ' ',
          version: ' 1.5.0 ',
          build: 12,
          download_url: 'https://x.example/a.exe',
          changelog: '<p>a</p>',
        }),
        'GET /app/setting/page': ok({ name: '隐私政策', html: '<p>b</p>' }),
        'GET /app/setting/contact': ok({
          phone: '400',
          service_email: 'a@b.example',
          weChat: 'w',
          service_qq: 10000,
          url: 'mailto:x@y.example',
          workTime: '全天',
          feedback_disabled: 1,
          feedback_tips: ' 暂停 ',
        }),
      }),
    )
    expect(await repository.checkUpdate('windows', '1.4.3')).toEqual({
      hasUpdate: true,
      forceUpdate: false,
      latestVersion: '1.5.0',
      latestBuild: '12',
      updateUrl: 'https://x.example/a.exe',
      changelogHtml: '<p>a</p>',
    })
    expect(await repository.getPage('privacy_policy')).toEqual({ title: '隐私政策', contentHtml: '<p>b</p>' })
    expect(await repository.getContact()).toEqual({
      servicePhone: '400',
      serviceEmail: 'a@b.example',
      serviceWeChat: 'w',
      serviceQQ: '10000',
      serviceUrl: 'mailto:x@y.example',
      serviceWorkTime: '全天',
      feedbackDisabled: true,
      feedbackTips: '暂停',
    })
  })

  it('labels feedback by its reply first, then its status', () => {
    expect(
      [{ status: 'closed', reply: '好的' }, { status: 'closed' }, { status: 'processing', reply: ' ' }, { status: 'submitted' }, { status: 'other' }].map(
        feedbackStatusLabel,
      ),
    ).toEqual(['已回复', '已处理', '处理中', '已提交', '已提交'])
  })
})

describe('app settings repository', () => {
  it('asks for the switches and the chat configuration encrypted, and sends only the given query members', async () => {
    const http = fakeHttp({
      'GET /app/setting/imConfig': ok(null),
      'GET /app/setting/feedback/list': ok({ rows: [{ id: 3, content: ' 卡顿 ', status: 'closed', reply: null }], total: 1 }),
    })
    const repository = createAppSettingRepository(http)
    await repository.getFeatures()
    expect(await repository.loadImConfig()).toEqual({})
    await repository.checkUpdate('windows', '', '7', 'v2')
    await repository.checkUpdate('windows', '1.4.3', 7, '')
    await repository.getPage('user_agreement', '')
    await repository.getPage('user_agreement', 'windows')
    expect(await repository.loadFeedbacks()).toEqual([{ id: '3', content: '卡顿', status: 'closed', reply: '' }])
    expect(http.calls.map(({ path, params, headers }) => [path, params, headers])).toEqual([
      ['/app/setting/features', undefined, { responseEncrypt: 'true' }],
      ['/app/setting/imConfig', undefined, { responseEncrypt: 'true' }],
      ['/app/setting/checkUpdate', { platform: 'windows', channel: 'v2' }, undefined],
      ['/app/setting/checkUpdate', { platform: 'windows', version: '1.4.3', build: 7 }, undefined],
      ['/app/setting/page', { key: 'user_agreement' }, undefined],
      ['/app/setting/page', { key: 'user_agreement', platform: 'windows' }, undefined],
      ['/app/setting/feedback/list', { pageNum: 1, pageSize: 20 }, undefined],
    ])
  })

  it('submits feedback with the given members only, accepted only when the data is true', async () => {
    let data = true
    const http = fakeHttp({ 'POST /app/setting/feedback': () => ok(data) })
    const repository = createAppSettingRepository(http)
    expect(await repository.submitFeedback('windows', '1.4.3', undefined, '', ' qq 1 ', ' 卡顿 ', '["https://a.example/1.png"]')).toBe(true)
    data = 'true'
    expect(await repository.submitFeedback('windows', '', 12, 'dev-1', '', '卡顿', '')).toBe(false)
    expect(http.calls.map((call) => call.body)).toEqual([
      { platform: 'windows', content: '卡顿', appVersion: '1.4.3', contact: 'qq 1', imagesJson: '["https://a.example/1.png"]' },
      { platform: 'windows', content: '卡顿', appBuild: 12, deviceId: 'dev-1' },
    ])
  })

  it("fails with the server's message when it has one, the fixed text otherwise", async () => {
    const httpError = (status, data) => Object.assign(new Error(`Request failed with status code ${status}`), { response: { status, data } })
    const repository = createAppSettingRepository(
      fakeHttp({
        'GET /app/setting/features': { code: 500, msg: '维护中', data: null },
        'GET /app/setting/contact': { code: '200', msg: '', data: {} },
        'GET /app/setting/page': () => httpError(400, '{"code":400,"msg":"参数 key 无效","data":null}'),
        'GET /app/setting/checkUpdate': () => new Error('Network Error'),
        'POST /app/setting/feedback': { code: 500, msg: '   ', data: null },
        'GET /app/setting/feedback/list': { code: 200, msg: '', data: { rows: 'x' } },
      }),
    )
    const failures = await Promise.all(
      [
        repository.getFeatures(),
        repository.getContact(),
        repository.getPage('x'),
        repository.checkUpdate('windows'),
        repository.submitFeedback('windows', '', null, '', '', 'x', ''),
        repository.loadFeedbacks(),
      ].map((call) => call.catch((error) => error)),
    )
    expect(failures.map((error) => error.message)).toEqual([
      '维护中',
      SettingsFallback.getContact,
      '参数 key 无效',
      SettingsFallback.checkUpdate,
      SettingsFallback.submitFeedback,
      `${SettingsFallback.loadFeedbacks}：rows 格式异常`,
    ])
    expect(failures.at(-1)).toBeInstanceOf(ApiError)
  })
})
