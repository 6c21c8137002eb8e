// Chat users, their profiles and relation lists (follows, blocks, remarks), and the profile
// operations.
import { badParams } from './codes.mjs'
import { clone, idList, isText } from './model.mjs'

export function installRelations(c) {
  const { settings, users, conversations, relations, statusSubscribers } = c
  const { c2cKey, push } = c.late

  // ---- users and profiles -------------------------------------------------------------

  function ensureUser(userID, profile = {}) {
    let user = users.get(userID)
    if (!user) {
      user = {
        userID,
        nick: settings.profileOf(userID) ?? userID,
        avatar: '',
        selfSignature: '',
        gender: 'Gender_Type_Unknown',
        location: '',
        birthday: 0,
        customInfo: {},
      }
      users.set(userID, user)
    }
    Object.assign(user, Object.fromEntries(Object.entries(profile).filter(([, v]) => v !== undefined)))
    return user
  }
  const userExists = (userID) => users.has(userID) || settings.knownUser(userID)
  const profile = (userID) => {
    const user = users.get(userID) ?? (settings.knownUser(userID) ? ensureUser(userID) : null)
    if (!user) return null
    return {
      ...clone(user),
      profileList: [
        ['Tag_Profile_IM_Nick', user.nick],
        ['Tag_Profile_IM_Image', user.avatar],
        ['Tag_Profile_IM_SelfSignature', user.selfSignature],
        ['Tag_Profile_IM_Gender', user.gender],
        ['Tag_Profile_IM_Location', user.location],
      ].map(([tag, value]) => ({ tag, value })),
    }
  }
  const relationsOf = (userID) => {
    let entry = relations.get(userID)
    if (!entry) relations.set(userID, (entry = { followers: new Set(), following: new Set(), mutual: new Set(), blacklist: new Set(), remarks: new Map() }))
    return entry
  }

  const serviceAccount = (userID) => userID === settings.serviceAdmin || userID === settings.businessNoticeSender
  const mutual = (a, b) => serviceAccount(a) || serviceAccount(b) || relations.get(a)?.mutual.has(b) || relations.get(b)?.mutual.has(a)
  // Messages from `from` to `to` since `to` last wrote back.
  function unansweredFrom(from, to) {
    const history = conversations.get(c2cKey(from, to))?.messages ?? []
    let count = 0
    for (let i = history.length - 1; i >= 0 && history[i].from === from; i--) count += 1
    return count
  }

  const ops = {
    getMyProfile: (userID) => profile(userID),
    getUserProfile: (userID, p) => idList(p.userIDList, 'userIDList', 100).map(profile).filter(Boolean),
    getFriendProfile: (userID, p) => ({
      friendList: idList(p.userIDList, 'userIDList', 100)
        .filter(userExists)
        .map((id) => ({
          userID: id,
          remark: relations.get(userID)?.remarks.get(id) ?? '',
          friendRemark: relations.get(userID)?.remarks.get(id) ?? '',
          profile: profile(id),
        })),
      failureUserIDList: [],
    }),
    updateMyProfile(userID, p) {
      const allowed = ['nick', 'avatar', 'selfSignature', 'gender', 'location', 'birthday']
      const changes = {}
      for (const field of allowed) {
        if (p[field] === undefined) continue
        if (field === 'birthday' ? !Number.isInteger(p[field]) : !isText(p[field]) || p[field].length > 500) throw badParams(field)
        changes[field] = p[field]
      }
      const updated = profile(ensureUser(userID, changes).userID)
      push(userID, 'PROFILE_UPDATED', [updated])
      for (const watcher of statusSubscribers.get(userID) ?? []) push(watcher, 'PROFILE_UPDATED', [updated])
      return updated
    },
  }

  return { ensureUser, mutual, profile, relationsOf, serviceAccount, unansweredFrom, userExists, ops }
}
