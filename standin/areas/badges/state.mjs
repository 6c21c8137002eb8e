import { refuse } from '../../envelope.mjs'
// The badges: the catalogue (modes, form schemas, evidence counts, validity), every
// account's badges with their validity on the clock, and the applications the admin API
// decides. The store owns the rules: at most three worn, "avatar" never worn, one
// application in review per badge, evidence only from the caller's own uploads. Approved
// "avatar" evidence is the account's certified photos, which the provider store reads for
// its cover.

export const WORN_LIMIT = 3
export const IN_REVIEW = 'PENDING'
const DAY_MS = 86_400_000

const RANK_SCHEMA = JSON.stringify({
  fields: [
    {
      key: 'gameId',
      label: '认证游戏',
      type: 'SELECT',
      required: true,
      options: [
        { value: '1', label: '王者荣耀' },
        { value: '2', label: '和平精英' },
      ],
    },
    {
      key: 'rank',
      label: '当前段位',
      type: 'SELECT',
      required: true,
      dependsOn: 'gameId',
      options: [
        { value: 'king', label: '荣耀王者', parentValue: '1' },
        { value: 'star', label: '星耀', parentValue: '1' },
        { value: 'ace', label: '王牌', parentValue: '2' },
      ],
    },
    { key: 'note', label: '补充说明', type: 'TEXTAREA', maxLength: 200, placeholder: '例如：本赛季最高分' },
  ],
})
// An object of objects, keyed by field.
const MENTOR_SCHEMA = { story: { label: '带新经历', type: 'TEXTAREA', required: true, maxLength: 300 } }

const entry = (fields) => ({
  shortName: '',
  iconUrl: '',
  themeColor: '',
  userSummary: '',
  userDescription: '',
  obtainDescription: '',
  earnedMessage: '',
  requiresServiceType: '',
  applicationEnabled: false,
  applicationSchema: null,
  evidenceMinCount: 0,
  evidenceMaxCount: 0,
  validityType: 'PERMANENT',
  validityDays: null,
  fixedExpireTime: null,
  ...fields,
})

export const CATALOGUE = Object.freeze(
  [
    entry({
      id: '101',
      badgeCode: 'avatar',
      badgeName: '头像本人认证',
      shortName: '头像本人',
      groupType: 'IDENTITY',
      acquisitionMode: 'APPLY',
      applicationEnabled: true,
      evidenceMinCount: 1,
      evidenceMaxCount: 3,
      themeColor: '0EA5E9',
      userSummary: '头像照片经平台核验为本人',
      obtainDescription: '上传 1–3 张清晰的本人正脸照片，平台人工核验后点亮。',
      earnedMessage: '认证照片可在主页封面中使用',
      sort: 1,
    }),
    entry({
      id: '102',
      badgeCode: 'realname',
      badgeName: '实名认证',
      groupType: 'IDENTITY',
      acquisitionMode: 'AUTO',
      themeColor: '#22C55E',
      userSummary: '已完成实名认证',
      sort: 2,
    }),
    entry({
      id: '201',
      badgeCode: 'rank',
      badgeName: '段位认证',
      groupType: 'SKILL',
      acquisitionMode: 'APPLY',
      requiresServiceType: 'COACHING',
      applicationEnabled: true,
      applicationSchema: RANK_SCHEMA,
      evidenceMinCount: 1,
      evidenceMaxCount: 3,
      validityType: 'DAYS',
      validityDays: 180,
      themeColor: 'FF7C3AED',
      userSummary: '段位经平台核验',
      obtainDescription: '提交段位截图，审核通过后展示已认证段位。',
      earnedMessage: '已认证段位会展示在大神卡片上',
      sort: 1,
    }),
    entry({
      id: '202',
      badgeCode: 'gold',
      badgeName: '金牌大神',
      groupType: 'SKILL',
      acquisitionMode: 'MANUAL',
      themeColor: '#F59E0B',
      userSummary: '服务口碑优秀',
      sort: 2,
    }),
    entry({
      id: '203',
      badgeCode: 'fun',
      badgeName: '快乐陪玩',
      groupType: 'SKILL',
      acquisitionMode: 'HYBRID',
      requiresServiceType: 'COMPANION',
      applicationEnabled: true,
      evidenceMaxCount: 2,
      themeColor: '#EC4899',
      userSummary: '陪玩氛围满分',
      sort: 3,
    }),
    entry({ id: '301', badgeCode: 'night', badgeName: '夜猫子', groupType: 'OTHER', acquisitionMode: 'AUTO', userSummary: '深夜也在线', sort: 1 }),
    entry({
      id: '302',
      badgeCode: 'mentor',
      badgeName: '热心导师',
      groupType: 'OTHER',
      acquisitionMode: 'APPLY',
      applicationEnabled: true,
      applicationSchema: MENTOR_SCHEMA,
      validityType: 'DAYS',
      validityDays: 30,
      themeColor: '#0891B2',
      userSummary: '乐于带新人',
      sort: 2,
    }),
    entry({ id: '303', badgeCode: 'platform', badgeName: '平台认证', groupType: 'OTHER', acquisitionMode: 'MANUAL', sort: 3 }),
  ].map((badge) => Object.freeze(badge)),
)

export const badgeById = (id) => CATALOGUE.find((badge) => badge.id === String(id)) ?? null
export const badgeByCode = (code) => CATALOGUE.find((badge) => badge.badgeCode === code) ?? null

const fieldsOf = (schema) => {
  const raw = typeof schema === 'string' ? JSON.parse(schema) : schema
  if (!raw) return []
  return Array.isArray(raw) ? raw : Array.isArray(raw.fields) ? raw.fields : Object.entries(raw).map(([key, field]) => ({ key, ...field }))
}
const optionLabel = (schema, key, value) =>
  fieldsOf(schema)
    .find((field) => field.key === key)
    ?.options?.find((option) => option.value === value)?.label ?? value

// The form's required keys, read the way the client reads the schema.
export const requiredKeys = (schema) =>
  fieldsOf(schema)
    .filter((field) => field.required)
    .map((field) => field.key)

export function createBadgeStore({ now }) {
  let owned // user badge id -> record
  let applications // application id -> record
  let nextId
  let nextApplication

  function clear() {
    owned = new Map()
    applications = new Map()
    nextId = 7001
    nextApplication = 9001
  }
  clear()

  const key = (account) => String(account.id)
  const activeNow = (record) => record.status === 'ACTIVE' && record.effectiveAt <= now() && (record.expireAt === null || record.expireAt > now())
  const recordsOf = (account) => [...owned.values()].filter((record) => record.accountId === key(account))
  const recordOf = (account, badgeId) => recordsOf(account).find((record) => record.badgeId === badgeId) ?? null
  const applicationsOf = (account) => [...applications.values()].filter((item) => item.accountId === key(account))

  function expiryOf(badge, from) {
    if ((badge.validityType === 'DAYS' || badge.validityType === 'FIXED_DAYS') && badge.validityDays) return from + badge.validityDays * DAY_MS
    return null
  }

  // Grants (or renews) a badge: active from now, with the badge's validity unless
  // `expireInMs` says otherwise.
  function grant(account, badge, { worn = false, expireInMs, credentialLabel = '', rankCredentials = [] } = {}) {
    const at = now()
    const expireAt = expireInMs === undefined ? expiryOf(badge, at) : at + expireInMs
    const existing = recordOf(account, badge.id)
    if (existing) {
      Object.assign(existing, { status: 'ACTIVE', obtainedAt: at, effectiveAt: at, expireAt, credentialLabel, rankCredentials, version: existing.version + 1 })
      return existing
    }
    const record = {
      id: String(nextId++),
      badgeId: badge.id,
      accountId: key(account),
      status: 'ACTIVE',
      obtainedAt: at,
      effectiveAt: at,
      expireAt,
      worn: worn && badge.badgeCode !== 'avatar',
      version: 1,
      credentialLabel,
      rankCredentials,
    }
    owned.set(record.id, record)
    return record
  }

  function apply(account, badge, { gameId = '', formData = {}, evidenceOssIds = [] }, { eligibility, ownsUpload }) {
    if (!badge.applicationEnabled || !['APPLY', 'HYBRID'].includes(badge.acquisitionMode)) refuse(500, '该勋章不支持申请')
    const mine = recordOf(account, badge.id)
    if (badge.badgeCode !== 'avatar' && mine && activeNow(mine)) refuse(500, '你已获得这枚勋章')
    if (applicationsOf(account).some((item) => item.badgeId === badge.id && item.status === IN_REVIEW)) refuse(500, '这枚勋章已有申请正在审核')
    if (badge.requiresServiceType) {
      const reason = eligibility(badge.requiresServiceType)
      if (reason) refuse(500, reason)
    }
    const max = Math.max(badge.evidenceMaxCount, badge.evidenceMinCount)
    if (evidenceOssIds.length < badge.evidenceMinCount) refuse(500, `请至少上传 ${badge.evidenceMinCount} 张凭证图片`)
    if (evidenceOssIds.length > max) refuse(500, `最多上传 ${max} 张凭证`)
    if (new Set(evidenceOssIds).size !== evidenceOssIds.length || !evidenceOssIds.every(ownsUpload)) refuse(500, '凭证图片无效，请重新上传')
    for (const field of requiredKeys(badge.applicationSchema)) {
      const value = field === 'gameId' ? gameId : formData[field]
      if (!String(value ?? '').trim()) refuse(500, `缺少申请资料 ${field}`)
    }
    const id = String(nextApplication++)
    const record = {
      id,
      applicationNo: `BA${id}`,
      badgeId: badge.id,
      accountId: key(account),
      status: IN_REVIEW,
      version: 1,
      appliedAt: now(),
      reviewedAt: null,
      rejectReason: '',
      gameId,
      formData: { ...formData },
      evidenceOssIds: [...evidenceOssIds],
    }
    applications.set(id, record)
    return record
  }

  function ownApplication(account, id) {
    const record = applications.get(String(id))
    if (!record || record.accountId !== key(account)) refuse(500, '勋章申请不存在')
    return record
  }

  function cancel(account, id, version) {
    const record = ownApplication(account, id)
    if (record.status !== IN_REVIEW) refuse(500, '申请已处理，无法取消')
    if (Number(version) !== record.version) refuse(409, '申请状态已变化，请刷新后重试')
    Object.assign(record, { status: 'CANCELLED', version: record.version + 1 })
    return record
  }

  // Approves or rejects an application in review.
  function decide(id, { approve, reason = '' }) {
    const record = applications.get(String(id))
    if (!record) refuse(404, '勋章申请不存在')
    if (record.status !== IN_REVIEW) refuse(409, '申请已处理')
    Object.assign(record, { status: approve ? 'APPROVED' : 'REJECTED', reviewedAt: now(), rejectReason: approve ? '' : reason, version: record.version + 1 })
    if (approve) {
      const badge = badgeById(record.badgeId)
      const rank = record.formData.rank
      const credential =
        badge.badgeCode === 'rank' && rank
          ? [{ gameId: record.gameId, serviceType: badge.requiresServiceType, rankCode: rank, rankLabel: optionLabel(badge.applicationSchema, 'rank', rank) }]
          : []
      grant({ id: record.accountId }, badge, { rankCredentials: credential, credentialLabel: credential.length ? '段位已核验' : '' })
    }
    return record
  }

  function wear(account, userBadgeId, worn) {
    const record = owned.get(String(userBadgeId))
    if (!record || record.accountId !== key(account)) refuse(500, '勋章不存在')
    if (badgeById(record.badgeId).badgeCode === 'avatar') refuse(500, '这枚勋章不能佩戴')
    if (worn && !activeNow(record)) refuse(500, '勋章已失效，无法佩戴')
    if (worn && !record.worn) {
      const wornNow = recordsOf(account).filter((other) => other.worn && activeNow(other)).length
      if (wornNow >= WORN_LIMIT) refuse(500, `最多佩戴 ${WORN_LIMIT} 个勋章，请先取消一个`)
    }
    Object.assign(record, { worn, version: record.version + 1 })
    return record
  }

  return {
    clear,
    grant,
    apply,
    cancel,
    decide,
    wear,
    activeNow,
    recordsOf,
    applicationsOf,
    application: (id) => applications.get(String(id)) ?? null,
    // Revokes or suspends an owned badge (admin).
    setStatus(account, badge, status) {
      const record = recordOf(account, badge.id)
      if (!record) refuse(404, '勋章不存在')
      Object.assign(record, { status, version: record.version + 1 })
      return record
    },
    // The badges the market shows for an account: the active ones.
    shownOn(account) {
      return recordsOf(account)
        .filter(activeNow)
        .map((record) => ({ record, badge: badgeById(record.badgeId) }))
    },
    // Upload ids of the approved "avatar" evidence.
    certifiedOssIds(account) {
      const avatar = badgeByCode('avatar')
      return applicationsOf(account)
        .filter((item) => item.badgeId === avatar.id && item.status === 'APPROVED')
        .flatMap((item) => item.evidenceOssIds)
    },
  }
}
