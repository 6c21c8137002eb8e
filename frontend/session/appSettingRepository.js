// What the server decides about the client: feature switches, the update check, content
// pages, contact data, the chat bootstrap configuration, and the user's feedback. Answers
// pass the settings check (a numeric code of 200 or 0); a failure is an Error with the
// server's message or the operation's fixed text, never a blank one.
import { ApiPath } from '../api/apiPath.js'
import { checkSettingsEnvelope, decodePage, field, text, toApiError } from '../api/envelope.js'
import { http } from '../api/http.js'
import { isPlainObject } from '../api/payload.js'
import { firstText } from './readers.js'

export const SettingsFallback = Object.freeze({
  getFeatures: '获取功能开关失败',
  checkUpdate: '检查更新失败',
  getPage: '获取页面失败',
  getContact: '获取联系我们失败',
  submitFeedback: '提交反馈失败',
  loadFeedbacks: '获取反馈记录失败',
  loadImConfig: '获取聊天配置失败',
})

export const DEFAULT_DISPUTE_CONTACT_HOURS = 24

// A boolean as is; a number only when 1; a text when it reads "true", "1" or "yes".
export function settingsBool(value) {
  if (typeof value === 'boolean') return value
  if (typeof value === 'number') return value === 1
  if (typeof value === 'string') return ['true', '1', 'yes'].includes(value.trim().toLowerCase())
  return false
}

function positiveHours(value) {
  const hours = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  if (typeof hours !== 'number' || !Number.isFinite(hours)) return DEFAULT_DISPUTE_CONTACT_HOURS
  const whole = Math.trunc(hours)
  return whole > 0 ? whole : DEFAULT_DISPUTE_CONTACT_HOURS
}

export function featuresFrom(data) {
  const source = isPlainObject(data) ? data : {}
  const entitlements = field(source, 'featureEntitlements')
  return {
    walletEnabled: settingsBool(field(source, 'walletEnabled')),
    premiumIdPurchaseEnabled: settingsBool(field(source, 'premiumIdPurchaseEnabled')),
    starShowEnabled: settingsBool(field(source, 'starShowEnabled')),
    messageSearchEnabled: settingsBool(field(source, 'messageSearchEnabled')),
    disputeContactHours: positiveHours(field(source, 'disputeContactHours')),
    featureEntitlements: isPlainObject(entitlements) ? entitlements : null,
  }
}

export function updateCheckFrom(data) {
  const source = isPlainObject(data) ? data : {}
  return {
    hasUpdate: settingsBool(source.hasUpdate),
    forceUpdate: settingsBool(source.forceUpdate),
    latestVersion: firstText(source, ['latestVersion', 'latest_version', 'version']),
    latestBuild: firstText(source, ['latestBuild', 'latest_build', 'build']),
    // Handed on as given: whoever opens it checks its scheme first.
    updateUrl: firstText(source, ['updateUrl', 'update_url', 'url', 'downloadUrl', 'download_url']),
    changelogHtml: firstText(source, ['changelogHtml', 'changelog_html', 'changelog', 'content']),
  }
}

export function pageFrom(data) {
  const source = isPlainObject(data) ? data : {}
  return { title: firstText(source, ['title', 'name']), contentHtml: firstText(source, ['contentHtml', 'content_html', 'content', 'html']) }
}

export function contactFrom(data) {
  const source = isPlainObject(data) ? data : {}
  return {
    servicePhone: firstText(source, ['servicePhone', 'service_phone', 'phone']),
    serviceEmail: firstText(source, ['serviceEmail', 'service_email', 'email']),
    serviceWeChat: firstText(source, ['serviceWeChat', 'service_wechat', 'wechat', 'weChat']),
    serviceQQ: firstText(source, ['serviceQQ', 'service_qq', 'qq']),
    serviceUrl: firstText(source, ['serviceUrl', 'service_url', 'url']),
    serviceWorkTime: firstText(source, ['serviceWorkTime', 'service_work_time', 'workTime']),
    feedbackDisabled: settingsBool(field(source, 'feedbackDisabled')),
    feedbackTips: firstText(source, ['feedbackTips', 'feedback_tips']),
  }
}

export const feedbackFrom = (row) => ({ id: text(row.id), content: text(row.content), status: text(row.status), reply: text(row.reply) })

export function feedbackStatusLabel(record) {
  if (text(record?.reply)) return '已回复'
  const status = text(record?.status)
  if (status === 'closed') return '已处理'
  if (status === 'processing') return '处理中'
  return '已提交'
}

export function createAppSettingRepository(http) {
  // The envelope check's own error passes; a failed request becomes one with the
  // server's message or the fixed text.
  async function attempt(fallback, work) {
    let raw
    try {
      raw = await work()
    } catch (error) {
      throw new Error(toApiError(error, fallback).message, { cause: error })
    }
    return checkSettingsEnvelope(raw, fallback).data
  }
  const get = async (path, params, headers) => (await http.get(path, { ...(params ? { params } : {}), ...(headers ? { headers } : {}) })).data
  const withText = (target, name, value) => {
    if (text(value)) target[name] = text(value)
    return target
  }
  const ENCRYPTED_ANSWER = { responseEncrypt: 'true' }

  return {
    getFeatures: async () => featuresFrom(await attempt(SettingsFallback.getFeatures, () => get(ApiPath.appSettingFeatures, null, ENCRYPTED_ANSWER))),

    checkUpdate: async (platform, version, build, channel) => {
      const params = withText(withText({ platform: text(platform) }, 'version', version), 'channel', channel)
      if (typeof build === 'number' && Number.isFinite(build)) params.build = build
      return updateCheckFrom(await attempt(SettingsFallback.checkUpdate, () => get(ApiPath.appSettingCheckUpdate, params)))
    },

    getPage: async (key, platform) =>
      pageFrom(await attempt(SettingsFallback.getPage, () => get(ApiPath.appSettingPage, withText({ key: text(key) }, 'platform', platform)))),

    getContact: async () => contactFrom(await attempt(SettingsFallback.getContact, () => get(ApiPath.appSettingContact))),

    submitFeedback: async (platform, appVersion, appBuild, deviceId, contact, content, imagesJson) => {
      const body = { platform: text(platform), content: text(content) }
      withText(body, 'appVersion', appVersion)
      if (typeof appBuild === 'number' && Number.isFinite(appBuild)) body.appBuild = appBuild
      withText(withText(withText(body, 'deviceId', deviceId), 'contact', contact), 'imagesJson', imagesJson)
      return (await attempt(SettingsFallback.submitFeedback, async () => (await http.post(ApiPath.appSettingFeedback, body)).data)) === true
    },

    loadFeedbacks: async (page = 1, size = 20) => {
      try {
        const raw = await get(ApiPath.appSettingFeedbackList, { pageNum: page, pageSize: size })
        return decodePage(raw, feedbackFrom, SettingsFallback.loadFeedbacks).rows
      } catch (error) {
        throw toApiError(error, SettingsFallback.loadFeedbacks)
      }
    },

    // The chat bootstrap configuration as the server sent it (an empty object without
    // one), for the bootstrap service to take or refuse.
    loadImConfig: async () => (await attempt(SettingsFallback.loadImConfig, () => get(ApiPath.appSettingImConfig, null, ENCRYPTED_ANSWER))) ?? {},
  }
}

export const appSettingRepository = createAppSettingRepository(http)
