// What the server decides about the client: feature switches and entitlements, the
// security verification policy, the latest release, the contact data, the content
// pages, and the feedback users sent. The admin API changes the settings; a reset
// brings the defaults back.

// Every chat feature usable except voice to text, which needs a membership: the demo
// shows both an allowed and a refused feature.
const defaultEntitlements = () => ({
  onlineStatusEnabled: true,
  messageTranslationEnabled: true,
  voiceToTextEnabled: true,
  readReceiptEnabled: true,
  rules: [
    { featureCode: 'online_status', enabled: true, canUse: true, minVipLevel: 0, deniedReason: '' },
    { featureCode: 'device_model', enabled: true, canUse: true, minVipLevel: 0, deniedReason: '' },
    { featureCode: 'message_translation', enabled: true, canUse: true, minVipLevel: 0, deniedReason: '' },
    { featureCode: 'read_receipt', enabled: true, canUse: true, minVipLevel: 0, deniedReason: '' },
    { featureCode: 'voice_to_text', enabled: true, canUse: false, minVipLevel: 1, deniedReason: '开通会员后可使用语音转文字' },
  ],
})

const defaults = () => ({
  features: {
    walletEnabled: true,
    premiumIdPurchaseEnabled: true,
    starShowEnabled: true,
    messageSearchEnabled: true,
    disputeContactHours: 24,
    featureEntitlements: defaultEntitlements(),
  },
  verifyPolicy: {
    phoneUpdateVerifyMode: 'sms',
    passwordUpdateVerifyMode: 'sms',
    fundPasswordVerifyMode: 'sms',
    forgotPasswordVerifyMode: 'sms',
    forgotFundPasswordVerifyMode: 'sms',
  },
  contact: {
    servicePhone: '400-000-1234',
    serviceEmail: 'support@quillo.example',
    serviceWeChat: 'quillo_service',
    serviceQQ: '800000123',
    serviceUrl: 'https://quillo.example/help',
    serviceWorkTime: '每天 09:00-23:00',
    feedbackDisabled: false,
    feedbackTips: '',
  },
  // The release offered to clients older than `latestVersion`.
  update: {
    latestVersion: '1.4.3',
    latestBuild: '',
    updateUrl: 'https://quillo.example/download',
    changelogHtml: '',
    forceUpdate: false,
  },
})

const paragraphs = (...lines) => lines.map((line) => `<p>${line}</p>`).join('')

// Content pages by key: the about view's server pages, two of which the sign-in view
// also opens as plain web pages.
export const PAGES = Object.freeze({
  user_agreement: {
    title: '用户协议',
    contentHtml: paragraphs('欢迎使用奎洛。本协议说明你在使用本服务时的权利与义务。', '使用本服务即表示你同意遵守平台规范，不发布违法或侵害他人权益的内容。'),
  },
  member_service_agreement: {
    title: '权益服务协议',
    contentHtml: paragraphs('会员权益自开通之日起生效，有效期以订单为准。', '已生效的权益不支持退款，法律另有规定的除外。'),
  },
  privacy_policy: {
    title: '隐私政策',
    contentHtml: paragraphs(
      '我们只收集提供服务所必需的信息，并采取加密等措施保护你的个人信息。',
      '你可以在账号与安全中查询、更正或删除你的信息，或申请注销账户。',
    ),
  },
  disclaimer: {
    title: '免责声明',
    contentHtml: paragraphs('用户发布的内容仅代表其个人观点，不代表平台立场。'),
  },
  info_collect_list: {
    title: '信息收集清单',
    contentHtml: paragraphs('账号信息：手机号、昵称、头像。', '设备信息：操作系统版本、应用版本，用于排查故障。'),
  },
  info_share_list: {
    title: '信息共享清单',
    contentHtml: paragraphs('即时通信服务：为收发消息共享你的聊天用户标识。'),
  },
  provider_service_agreement: {
    title: '大神服务协议',
    contentHtml: paragraphs(
      '入驻条件：完成实名认证并开通钱包，与平台签署服务合同并缴纳保证金。',
      '接单规范：订单只通过平台进行，服务开始与完成时上传截图。',
      '违规处理：私下收款或索要玩家账号密码的，平台扣除保证金并取消资格。',
    ),
  },
  provider_deposit_rules: {
    title: '保证金与结算规则',
    contentHtml: paragraphs(
      '保证金按服务方向缴纳，以人民币计入保证金账户。',
      '合同结束且无未结纠纷时可申请退还，审核通过后退回收益账户。',
      '订单收入结算到收益账户，可按规则提现。',
    ),
  },
})

// Numeric parts of a version text, compared part by part; anything after "-" or "+" is
// ignored.
export function compareVersions(a, b) {
  const parts = (version) =>
    String(version)
      .split(/[-+]/)[0]
      .split('.')
      .map((part) => Number.parseInt(part, 10) || 0)
  const [left, right] = [parts(a), parts(b)]
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0)
    if (difference !== 0) return Math.sign(difference)
  }
  return 0
}

export function createAppSettings() {
  let current = defaults()
  return {
    get current() {
      return current
    },
    // Merges each given group into the current one; `featureEntitlements` is replaced whole.
    change(groups) {
      for (const [group, values] of Object.entries(groups)) current[group] = { ...current[group], ...values }
      return current
    },
    reset() {
      current = defaults()
    },
  }
}

// Feedback records of all users, newest first in every listing.
export function createFeedbackStore({ now }) {
  const records = []
  let lastId = 0
  return {
    add(userId, fields) {
      const record = { id: String(++lastId), userId, ...fields, status: 'submitted', reply: '', createTime: now() }
      records.push(record)
      return record
    },
    ofUser: (userId) => records.filter((record) => record.userId === userId).reverse(),
    byId: (id) => records.find((record) => record.id === id) ?? null,
    clear() {
      records.length = 0
      lastId = 0
    },
    count: () => records.length,
  }
}
