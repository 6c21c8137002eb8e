// Reports users file against each other, the reasons they may choose by scene, and the
// published penalties ("blackroom"). Reports keep the target's names as they were when
// filed; the operator (the admin API) decides them, and a ban joins the blackroom.
const DAY_MS = 24 * 3600 * 1000

export const SCENES = Object.freeze(['CHAT', 'COMMENT', 'HOME', 'ORDER', 'POST', 'PROVIDER_DETAIL', 'USER_DETAIL', 'OTHER'])
const ALL = SCENES

export const REPORT_REASONS = Object.freeze([
  {
    reasonCode: 'OFF_PLATFORM_TRADE',
    reasonName: '引导线下交易',
    description: '诱导脱离平台私下付款、加联系方式交易',
    contentRequired: true,
    evidenceMaxCount: 6,
    contentMaxLength: 500,
    userSubmitTip: '请说明对方引导私下交易的经过，并上传聊天或付款截图',
    scenes: ['CHAT', 'ORDER', 'PROVIDER_DETAIL', 'USER_DETAIL', 'HOME', 'OTHER'],
  },
  {
    reasonCode: 'FRAUD',
    reasonName: '诈骗',
    description: '冒充官方、虚假承诺骗取钱财',
    contentRequired: true,
    evidenceMaxCount: 9,
    contentMaxLength: 1000,
    userSubmitTip: '',
    scenes: ALL,
  },
  {
    reasonCode: 'ABUSE',
    reasonName: '辱骂骚扰',
    description: '侮辱谩骂、恶意骚扰他人',
    contentRequired: false,
    evidenceMaxCount: 9,
    contentMaxLength: 1000,
    userSubmitTip: '',
    scenes: ALL,
  },
  {
    reasonCode: 'PORN',
    reasonName: '色情低俗',
    description: '发布色情、低俗内容',
    contentRequired: false,
    evidenceMaxCount: 9,
    contentMaxLength: 1000,
    userSubmitTip: '',
    scenes: ['CHAT', 'COMMENT', 'POST', 'HOME', 'USER_DETAIL'],
  },
  {
    reasonCode: 'OTHER',
    reasonName: '其他',
    description: '其他违反平台规范的行为',
    contentRequired: true,
    evidenceMaxCount: 3,
    contentMaxLength: 300,
    userSubmitTip: '请详细描述违规行为',
    scenes: ALL,
  },
])

export const reasonsOfScene = (scene) => REPORT_REASONS.filter((reason) => reason.scenes.includes(scene)).map(({ scenes, ...reason }) => reason)
export const reasonOf = (scene, code) => reasonsOfScene(scene).find((reason) => reason.reasonCode === code) ?? null

// "ab***" of a user name, "演***" of a nickname.
export const maskName = (name) => {
  const chars = [...String(name ?? '')]
  return chars.length <= 1 ? `${chars.join('')}***` : `${chars.slice(0, Math.min(2, chars.length - 1)).join('')}***`
}

export const durationMs = (code) => (/^\d+d$/.test(code) ? Number.parseInt(code, 10) * DAY_MS : null)

export function createReportStore({ now }) {
  const reports = [] // oldest first
  const blackroom = [] // oldest first
  let lastReportId = 0
  let lastBlackroomId = 0

  function addBlackroom({ username, nickname, scope, reasonLabel, reasonDetail = '', banDurationCode, startMs }) {
    const expireMs = durationMs(banDurationCode) === null ? null : startMs + durationMs(banDurationCode)
    const record = {
      id: String(++lastBlackroomId),
      maskedUsername: maskName(username),
      maskedNickname: maskName(nickname),
      reasonLabel,
      reasonDetail,
      actionType: 'BAN',
      scope,
      banDurationCode,
      banStartMs: startMs,
      banExpireMs: expireMs,
    }
    blackroom.push(record)
    return record
  }

  function add(report) {
    const record = {
      id: String(++lastReportId),
      status: 'PENDING',
      resultAction: '',
      publicReply: '',
      banDurationCode: '',
      banExpireMs: null,
      handleMs: null,
      createMs: now(),
      ...report,
    }
    reports.push(record)
    return record
  }

  // The operator's decision; a ban puts the target into the blackroom.
  function decide(record, { status, resultAction = '', banDurationCode = '', publicReply = '', scope = 'ACCOUNT' }) {
    Object.assign(record, { status, resultAction, banDurationCode, publicReply, handleMs: now() })
    if (status === 'APPROVED' && resultAction === 'BAN') {
      const entry = addBlackroom({
        username: record.targetUsername,
        nickname: record.targetNickname,
        scope,
        reasonLabel: scope === 'COMMUNITY' ? `社区功能限制：${record.reasonName}` : record.reasonName,
        reasonDetail: publicReply,
        banDurationCode: banDurationCode || 'forever',
        startMs: now(),
      })
      record.banExpireMs = entry.banExpireMs
    }
    return record
  }

  // The seeded moderation history: two decided reports of the demo account and a
  // blackroom with an active and an expired ban of each scope.
  function seed(reporter) {
    const t = now()
    addBlackroom({
      username: 'trader88',
      nickname: '私单老王',
      scope: 'ACCOUNT',
      reasonLabel: '引导线下交易',
      reasonDetail: '多次引导买家私下转账付款',
      banDurationCode: '30d',
      startMs: t - 2 * DAY_MS,
    })
    addBlackroom({
      username: 'spam_bot',
      nickname: '刷屏小号',
      scope: 'COMMUNITY',
      reasonLabel: '社区功能限制：发布广告',
      banDurationCode: 'forever',
      startMs: t - 5 * DAY_MS,
    })
    addBlackroom({
      username: 'rude01',
      nickname: '暴躁玩家',
      scope: 'COMMUNITY',
      reasonLabel: '社区功能限制：辱骂骚扰',
      banDurationCode: '3d',
      startMs: t - 10 * DAY_MS,
    })
    addBlackroom({
      username: 'fakeofficial',
      nickname: '官方客服',
      scope: 'ACCOUNT',
      reasonLabel: '诈骗',
      reasonDetail: '冒充官方客服骗取充值',
      banDurationCode: '7d',
      startMs: t - 20 * DAY_MS,
    })
    if (!reporter) return
    const approved = add({
      reporterId: reporter.id,
      targetUserId: null,
      targetUsername: 'trader88',
      targetNickname: '私单老王',
      sceneType: 'CHAT',
      reasonCode: 'OFF_PLATFORM_TRADE',
      reasonName: '引导线下交易',
      reasonDescription: '诱导脱离平台私下付款、加联系方式交易',
      content: '对方在聊天中要求加微信私下转账，绕过平台下单。',
      evidence: [],
      createMs: t - 3 * DAY_MS,
    })
    Object.assign(approved, {
      status: 'APPROVED',
      resultAction: 'BAN',
      banDurationCode: '30d',
      publicReply: '经核实对方存在引导线下交易行为，已封禁。',
      handleMs: t - 2 * DAY_MS,
      banExpireMs: t + 28 * DAY_MS,
    })
    const rejected = add({
      reporterId: reporter.id,
      targetUserId: null,
      targetUsername: 'player_77',
      targetNickname: '路人甲',
      sceneType: 'COMMENT',
      reasonCode: 'ABUSE',
      reasonName: '辱骂骚扰',
      reasonDescription: '侮辱谩骂、恶意骚扰他人',
      content: '',
      evidence: [],
      createMs: t - DAY_MS,
    })
    Object.assign(rejected, { status: 'REJECTED', publicReply: '暂未发现违规证据。', handleMs: t - 12 * 3600 * 1000 })
  }

  return {
    add,
    addBlackroom,
    decide,
    seed,
    ofReporter: (userId) => reports.filter((report) => report.reporterId === userId).reverse(),
    byId: (id) => reports.find((report) => report.id === id) ?? null,
    all: () => [...reports].reverse(),
    // Newest ban first.
    blackroom: () => [...blackroom].sort((a, b) => b.banStartMs - a.banStartMs || Number(b.id) - Number(a.id)),
    blackroomById: (id) => blackroom.find((record) => record.id === id) ?? null,
    clear() {
      reports.length = 0
      blackroom.length = 0
      lastReportId = 0
      lastBlackroomId = 0
    },
    count: () => reports.length,
  }
}
