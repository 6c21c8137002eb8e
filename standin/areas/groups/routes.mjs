// The marketplace's group calls: the creation right, creating a community group from the
// caller's mutual follows, numbers and look-ups, the full notice and introduction (owner
// and admins; the chat service gets a cut of them), profile sync, the public directory
// and its games, and the game catalogue. Every rule is checked here, never trusted to
// the client.
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { fileUrl } from '../files/state.mjs'
import { defaultAvatars } from '../profile/state.mjs'
import { CREATE_MEMBERS_MAX, GAMES, GROUP_NAME_MAX, INTRODUCTION_MAX, NOTICE_MAX, gameById, imSummary } from './state.mjs'
import { noQuery, recordId } from '../../schema.mjs'

const CHAT_ID = '^[A-Za-z0-9_@#.-]{1,128}$'
const chatId = { type: 'string', pattern: CHAT_ID }
const OSS_ID = { type: 'string', pattern: '^[0-9]{1,24}$' }
const GROUP_NO = { type: 'string', pattern: '^[A-Za-z0-9]{1,32}$' }
const object = (properties, required = Object.keys(properties)) => ({ type: 'object', required, properties, additionalProperties: false })
const MANAGER_ROLES = new Set(['Owner', 'Admin'])
// The chat service keeps notices and introductions up to this many characters.
export const IM_TEXT_MAX = 300

const createBody = object(
  {
    groupType: { enum: ['Community'] },
    groupName: { type: 'string', minLength: 1, maxLength: GROUP_NAME_MAX },
    memberUserIds: { type: 'array', maxItems: 200, uniqueItems: true, items: recordId },
    faceOssId: OSS_ID,
    isPublic: { type: 'boolean' },
    gameId: { type: 'string', pattern: '^[0-9]{1,19}$' },
  },
  ['groupType', 'groupName', 'memberUserIds'],
)
const groupQuery = object({ imGroupId: chatId })
const numberQuery = object({ groupNo: GROUP_NO })
const textBody = (maxLength) => object({ imGroupId: chatId, text: { type: 'string', maxLength } })
const profileBody = object(
  {
    groupNo: GROUP_NO,
    imGroupId: chatId,
    groupName: { type: 'string', minLength: 1, maxLength: 32 },
    introduction: { type: 'string', maxLength: INTRODUCTION_MAX },
    faceOssId: OSS_ID,
  },
  [],
)
const nameCardBody = object({ imGroupId: chatId })
const communityQuery = object(
  {
    pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,4}$' },
    pageSize: { type: 'string', pattern: '^([1-9]|[1-4][0-9]|50)$' },
    gameId: { type: 'string', pattern: '^[0-9]{1,19}$' },
  },
  ['pageNum', 'pageSize'],
)

export default async function groupRoutes(app, { state, origin }) {
  const { groups: registry } = state
  const chat = state.chat.admin

  // The chat group with its marketplace record; null when the chat group is gone.
  const groupOf = (imGroupId) => {
    const group = chat.groupView(imGroupId)
    if (!group) return null
    const record = registry.recordOf(imGroupId, { notification: group.notification, introduction: group.introduction, groupType: group.type })
    return { group, record }
  }
  const memberGroup = (account, imGroupId) => {
    const found = groupOf(imGroupId)
    return found && found.group.roleOf(account.imUserId) ? found : null
  }
  const inviteUrl = (record) => `${origin()}/invite?${new URLSearchParams({ type: 'group', groupNo: record.groupNo })}`
  const gameFields = (record) => {
    const game = gameById(record.gameId)
    return { gameId: game?.id ?? '', gameName: game?.gameName ?? '', gameIconUrl: game?.iconUrl ?? '' }
  }
  const groupRecord = ({ group, record }) => ({
    groupNo: record.groupNo,
    imGroupId: record.imGroupId,
    groupType: record.groupType,
    groupName: group.name,
    introduction: record.introduction,
    faceUrl: record.faceUrl || group.avatar,
    memberCount: group.memberCount,
    ...gameFields(record),
  })
  // A face is one of the platform's default avatars or a picture the caller uploaded;
  // another user's upload is refused.
  const ownFace = (account, ossId) => {
    const preset = defaultAvatars(origin()).find((avatar) => avatar.ossId === ossId)
    if (preset) return preset.url
    const file = state.uploads.get(ossId)
    return file && file.ownerId === account.id && file.type.startsWith('image/') ? fileUrl(origin(), ossId, file.name) : null
  }

  app.get('/app/group/canCreate', route('groups.canCreate', { querystring: noQuery }), async (request) =>
    registry.canCreate(request.account) ? ok(true) : fail(403, '当前账号未开通建群权限'),
  )

  app.post('/app/group', route('groups.create', { body: createBody }), async (request) => {
    const me = request.account
    const body = request.body
    if (!registry.canCreate(me)) throw new Refusal(403, '当前账号未开通建群权限')
    if (body.memberUserIds.length > CREATE_MEMBERS_MAX) throw new Refusal(400, `建群时最多选择 ${CREATE_MEMBERS_MAX} 人`)
    const mutual = new Map(state.relations.list(me, 'mutual').map((entry) => [entry.userId, entry]))
    const members = []
    for (const userId of body.memberUserIds) {
      const friend = mutual.get(userId)
      if (!friend) throw new Refusal(400, '只能邀请互相关注的好友入群')
      const other = state.accounts.byKey(userId)
      const blockedEither = friend.blocked || state.relations.list(other, 'blacklist').some((entry) => entry.userId === String(me.id))
      if (blockedEither) throw new Refusal(400, '所选好友中有人处于拉黑状态')
      members.push(friend.imUserId)
    }
    const isPublic = body.isPublic === true
    if (isPublic && !gameById(body.gameId ?? '')) throw new Refusal(400, '公开群请选择所属游戏')
    let faceUrl = ''
    if (body.faceOssId) {
      faceUrl = ownFace(me, body.faceOssId)
      if (!faceUrl) throw new Refusal(400, '群头像只能使用自己上传的图片')
    }
    const summary = chat.createGroup({
      name: body.groupName.trim(),
      type: 'Community',
      ownerID: me.imUserId,
      memberList: members.map((userID) => ({ userID })),
      avatar: faceUrl,
    })
    const record = registry.recordOf(summary.groupID, { groupType: 'Community' })
    Object.assign(record, { faceOssId: body.faceOssId ?? '', faceUrl, isPublic, gameId: isPublic ? body.gameId : '', createTime: state.now() })
    return ok(groupRecord(groupOf(summary.groupID)))
  })

  // Anyone may look a group up by its number (to ask to join it); null when none.
  app.get('/app/group/resolve', route('groups.resolve', { querystring: numberQuery }), async (request) => {
    const record = registry.byNumber(request.query.groupNo)
    const found = record && groupOf(record.imGroupId)
    return ok(found ? groupRecord(found) : null)
  })

  app.get('/app/group/resolveByImGroupId', route('groups.resolveByImGroupId', { querystring: groupQuery }), async (request) => {
    const found = memberGroup(request.account, request.query.imGroupId)
    if (!found) throw new Refusal(404, '群聊不存在或你不在群中')
    return ok(groupRecord(found))
  })

  app.get('/app/group/detail', route('groups.detail', { querystring: groupQuery }), async (request) => {
    const found = memberGroup(request.account, request.query.imGroupId)
    if (!found) throw new Refusal(404, '群聊不存在或你不在群中')
    const { record, group } = found
    return ok({
      groupNo: record.groupNo,
      imGroupId: record.imGroupId,
      groupType: record.groupType,
      groupName: group.name,
      introduction: record.introduction,
      notification: record.notification,
      notificationUpdateUserId: record.notificationUpdateUserId,
      notificationUpdateTime: record.notificationUpdateTime,
      inviteUrl: inviteUrl(record),
    })
  })

  // The notice and introduction: owner or admin; the answer's cut is what the chat
  // service is to store.
  const saveText = (field, max) => async (request) => {
    const me = request.account
    const found = memberGroup(me, request.body.imGroupId)
    if (!found) throw new Refusal(404, '群聊不存在或你不在群中')
    if (!MANAGER_ROLES.has(found.group.roleOf(me.imUserId))) throw new Refusal(403, '仅群主或管理员可以修改')
    const text = request.body.text.trim()
    if ([...text].length > max) return fail(400, '内容过长')
    found.record[field] = text
    if (field === 'notification') Object.assign(found.record, { notificationUpdateUserId: me.imUserId, notificationUpdateTime: state.now() })
    return ok({ text, imSummary: imSummary(text, IM_TEXT_MAX) })
  }
  app.put('/app/group/notice', route('groups.notice', { body: textBody(NOTICE_MAX * 2) }), saveText('notification', NOTICE_MAX))
  app.put('/app/group/introduction', route('groups.introduction', { body: textBody(INTRODUCTION_MAX * 2) }), saveText('introduction', INTRODUCTION_MAX))

  app.put('/app/group/profile', route('groups.profile', { body: profileBody }), async (request) => {
    const me = request.account
    const body = request.body
    const byNumber = body.groupNo ? registry.byNumber(body.groupNo) : null
    const imGroupId = body.imGroupId ?? byNumber?.imGroupId
    if (!imGroupId) throw new Refusal(400, '群号/groupId不能为空')
    const found = memberGroup(me, imGroupId)
    if (!found) throw new Refusal(404, '群聊不存在或你不在群中')
    if (!MANAGER_ROLES.has(found.group.roleOf(me.imUserId))) throw new Refusal(403, '仅群主或管理员可修改群资料')
    if (body.introduction !== undefined) found.record.introduction = body.introduction.trim()
    if (body.faceOssId) {
      const faceUrl = ownFace(me, body.faceOssId)
      if (!faceUrl) throw new Refusal(400, '群头像只能使用自己上传的图片')
      Object.assign(found.record, { faceOssId: body.faceOssId, faceUrl })
    }
    return ok(null)
  })

  app.post('/app/group/nameCard/clear', route('groups.nameCardClear', { body: nameCardBody }), async (request) => {
    const me = request.account
    const found = memberGroup(me, request.body.imGroupId)
    if (!found) throw new Refusal(404, '群聊不存在或你不在群中')
    found.group.clearNameCard(me.imUserId)
    return ok(null)
  })

  // The public directory, newest first; groups whose chat group is gone drop out.
  const listed = () =>
    registry
      .publicRecords()
      .map((record) => groupOf(record.imGroupId))
      .filter(Boolean)
      .sort((a, b) => b.record.createTime - a.record.createTime)
  app.get('/app/group/community', route('groups.community', { querystring: communityQuery }), async (request) => {
    const { pageNum, pageSize, gameId } = request.query
    const rows = listed().filter((found) => !gameId || found.record.gameId === gameId)
    const size = Number(pageSize)
    const start = (Number(pageNum) - 1) * size
    return ok({ rows: rows.slice(start, start + size).map(groupRecord), total: rows.length })
  })
  app.get('/app/group/community/games', route('groups.communityGames', { querystring: noQuery }), async () => {
    const rows = listed()
    return ok(
      GAMES.map((game) => ({
        gameId: game.id,
        gameName: game.gameName,
        iconUrl: game.iconUrl,
        groupCount: rows.filter((found) => found.record.gameId === game.id).length,
      })).filter((game) => game.groupCount > 0),
    )
  })

  app.get('/app/games', route('groups.games', { querystring: noQuery }), async () => ok(GAMES))
}
