// The signed-in user's public profile: the profile update, the default avatars (and
// their pictures), and growth: the member configuration, the member record and the daily
// check-in. Every API route acts on the token's own account; the pictures are public.
import { membershipConfig, membershipStatus } from '../membership/state.mjs'
import { userRecord } from '../user/record.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import {
  DECOR_COVER_IMAGES,
  DEFAULT_AVATAR_IMAGES,
  DecorScene,
  EXP_PER_LEVEL,
  GROWTH_RULES,
  LEVEL_RANGES,
  MAX_LEVEL,
  decorCoverAddress,
  decorCovers,
  defaultAvatars,
  profileComplete,
} from './state.mjs'
import { fileUrl, inlineFileType } from '../files/state.mjs'
import { noQuery } from '../../schema.mjs'

const nothing = { type: ['object', 'null'], additionalProperties: false }
const shortText = (maxLength) => ({ type: 'string', maxLength })

// Lengths are the client's limits in code points; the schema only bounds the size.
const profileBody = {
  type: 'object',
  minProperties: 1,
  properties: {
    nickname: shortText(200),
    sex: { enum: ['0', '1', '2'] },
    birthday: shortText(32),
    province: shortText(500),
    city: shortText(500),
    address: shortText(2000),
    bio: shortText(5000),
    profileTags: { type: 'array', maxItems: 20, items: shortText(100) },
    avatar: shortText(2048),
    momentsCover: shortText(64),
    profileCardCover: shortText(64),
  },
  additionalProperties: false,
}

const memberConfigQuery = {
  type: 'object',
  required: ['platform'],
  properties: { platform: { type: 'string', pattern: '^[a-z]{1,16}$' } },
  additionalProperties: false,
}
const avatarParams = { type: 'object', properties: { file: { type: 'string', pattern: '^[1-9][0-9]{0,2}\\.png$' } } }
const coverParams = { type: 'object', properties: { file: { type: 'string', pattern: '^[a-z]{2}[0-9]{1,2}\\.png$' } } }
const decorQuery = {
  type: 'object',
  required: ['sceneType'],
  properties: { sceneType: { enum: Object.values(DecorScene) } },
  additionalProperties: false,
}

const codePoints = (value) => [...value].length
const TAG_SEPARATORS = /[,，\r\n]/
const LIMITS = [
  ['province', 50, '省份不能超过 50 个字'],
  ['city', 50, '城市不能超过 50 个字'],
  ['address', 200, '详细地址不能超过 200 个字'],
  ['bio', 500, '个人简介不能超过 500 个字'],
]

// A real calendar date "YYYY-MM-DD" no later than `today`.
function validBirthday(value, today) {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(value)) return false
  const date = new Date(`${value}T00:00:00Z`)
  return !Number.isNaN(date.getTime()) && date.toISOString().slice(0, 10) === value && value <= today && value >= '1900-01-01'
}

function tagRefusal(tags) {
  if (tags.length > 4) return '最多添加 4 个标签'
  const seen = new Set()
  for (const raw of tags) {
    const tag = raw.trim()
    if (!tag) return '标签不能为空'
    if (TAG_SEPARATORS.test(tag)) return '标签不能包含逗号或换行'
    if (codePoints(tag) > 6) return '单个标签不能超过 6 个字'
    if (seen.has(tag)) return '标签不能重复'
    seen.add(tag)
  }
  return null
}

export default async function profileRoutes(app, { state, origin }) {
  // The address of a picture the caller uploaded, by its storage id; null otherwise.
  const ownPicture = (account, ossId) => {
    const file = /^\d{1,20}$/.test(ossId) ? state.uploads.get(ossId) : null
    return file && file.ownerId === account.id && inlineFileType(file.type) && file.type.startsWith('image/') ? fileUrl(origin(), ossId, file.name) : null
  }
  // An avatar is a default one (by storage id or address) or a picture of the caller's.
  const avatarAddress = (account, value) => {
    const known = defaultAvatars(origin()).find((avatar) => avatar.ossId === value || avatar.url === value)
    return known ? known.url : ownPicture(account, value)
  }

  app.put('/app/user/profile', route('profile.update', { body: profileBody }), async (request) => {
    const { account } = request
    const body = request.body
    const changes = {}
    if (body.nickname !== undefined) {
      const nickname = body.nickname.trim()
      if (!nickname) throw new Refusal(500, '昵称不能为空')
      if (codePoints(nickname) > 30) throw new Refusal(500, '昵称不能超过 30 个字')
      changes.nickname = nickname
    }
    if (body.sex !== undefined) changes.sex = body.sex
    if (body.birthday !== undefined) {
      const birthday = body.birthday.trim()
      if (birthday && !validBirthday(birthday, new Date(state.now() + 8 * 3600 * 1000).toISOString().slice(0, 10))) throw new Refusal(500, '生日格式错误')
      changes.birthday = birthday
    }
    for (const [field, limit, refusal] of LIMITS) {
      if (body[field] === undefined) continue
      const value = body[field].trim()
      if (codePoints(value) > limit) throw new Refusal(500, refusal)
      changes[field] = value
    }
    if (body.profileTags !== undefined) {
      const refused = tagRefusal(body.profileTags)
      if (refused) throw new Refusal(500, refused)
      changes.profileTags = body.profileTags.map((tag) => tag.trim())
    }
    if (body.avatar !== undefined) {
      const address = avatarAddress(account, body.avatar.trim())
      if (!address) throw new Refusal(500, '头像无效，请重新选择')
      changes.avatar = address
    }
    // A cover is one listed for its scene or a picture the caller uploaded.
    for (const [field, scene, refusal] of [
      ['profileCardCover', DecorScene.profileCard, '资料卡封面无效，请重新上传'],
      ['momentsCover', DecorScene.moments, '动态封面无效，请重新上传'],
    ]) {
      if (body[field] === undefined) continue
      const value = body[field].trim()
      const address = decorCoverAddress(origin(), scene, value) ?? ownPicture(account, value)
      if (!address) throw new Refusal(500, refusal)
      changes[field] = address
      if (field === 'profileCardCover') changes.profileCardCoverOssId = value
    }
    Object.assign(account, changes)
    if (profileComplete(account)) state.growth.rewardCompleteProfile(account)
    return ok(userRecord(account, state), '资料已更新')
  })

  app.get('/app/avatar/defaults', route('avatar.defaults', { querystring: noQuery }), async () => ok(defaultAvatars(origin())))

  // The default avatars' pictures, loaded by image elements without a token.
  app.get('/avatars/default/:file', route('avatar.image', { params: avatarParams }, { signedIn: false }), async (request, reply) => {
    const image = DEFAULT_AVATAR_IMAGES.get(request.params.file.replace(/\.png$/, ''))
    if (!image) return reply.code(404).type('text/plain;charset=utf-8').send('not found')
    return reply.headers({ 'Content-Type': 'image/png', 'Cache-Control': 'public, max-age=3600', 'X-Content-Type-Options': 'nosniff' }).send(image)
  })

  app.get('/app/member/config', route('member.config', { querystring: memberConfigQuery }), async (request) =>
    ok({
      platform: request.query.platform,
      maxLevel: MAX_LEVEL,
      expPerLevel: EXP_PER_LEVEL,
      growthRules: GROWTH_RULES.map((rule) => ({ ...rule })),
      levelRanges: LEVEL_RANGES.map((range) => ({ ...range })),
      ...membershipConfig(state.membership),
    }),
  )

  app.get('/app/decorCover/list', route('decor.covers', { querystring: decorQuery }), async (request) => ok(decorCovers(origin(), request.query.sceneType)))

  app.get('/decor/covers/:file', route('decor.coverImage', { params: coverParams }, { signedIn: false }), async (request, reply) => {
    const image = DECOR_COVER_IMAGES.get(request.params.file.replace(/\.png$/, ''))
    if (!image) return reply.code(404).type('text/plain;charset=utf-8').send('not found')
    return reply.headers({ 'Content-Type': 'image/png', 'Cache-Control': 'public, max-age=3600', 'X-Content-Type-Options': 'nosniff' }).send(image)
  })

  app.get('/app/member/me', route('member.me', { querystring: noQuery }), async (request) =>
    ok({ ...state.growth.member(request.account), ...membershipStatus(state.membership, request.account) }),
  )

  app.post('/app/member/growth/check-in', route('member.checkIn', { body: nothing }), async (request) => {
    const awarded = state.growth.checkIn(request.account)
    return awarded === null ? fail(500, '今日已签到') : ok(awarded, '签到成功')
  })
}
