// The profile card's model from what is known of a chat user: the public user record,
// the follow relation and the chat profile (each may be missing), and the follow button's
// text from a relation.
import { coverGradient } from '../../shared/format/coverGradient.js'
import { imageAddress } from '../../shared/format/webAddress.js'

export const NO_SIGNATURE = '这家伙很懒，什么都没留下'
export const UNKNOWN_USER = '未知用户'

// "互相关注", "已关注", "回关" or "关注".
export function followLabel(relation) {
  if (relation?.mutual || (relation?.following && relation?.followedBy)) return '互相关注'
  if (relation?.following) return '已关注'
  if (relation?.followedBy) return '回关'
  return '关注'
}

const GENDERS = { 0: '男', 1: '女', male: '男', female: '女', Gender_Type_Male: '男', Gender_Type_Female: '女' }

export function profileCardModel(userId, { user = null, relation = null, profile = null, self = false, official = false } = {}) {
  const name = relation?.remark || user?.nickname || profile?.nick || relation?.nickname || user?.username || ''
  const cover = imageAddress(user?.profileCardCover)
  return {
    userId,
    serverUserId: relation?.userId || user?.id || '',
    tovelId: user?.username || relation?.username || '',
    name: name || UNKNOWN_USER,
    avatar: imageAddress(user?.avatar || relation?.avatar || profile?.avatar),
    signature: user?.bio || profile?.signature || '',
    cover: cover ? `url("${cover.replace(/["\\]/g, '')}") center / cover` : coverGradient(userId || name),
    following: relation?.following === true,
    followedBy: relation?.followedBy === true,
    mutual: relation?.mutual === true,
    isBlocked: relation?.blocked === true,
    isPremiumId: user?.isPremiumId === true,
    premiumLevel: user?.premiumLevel || '',
    userLevel: user?.userLevel ?? null,
    vipLevel: user?.vipLevel ?? null,
    age: user?.age ?? null,
    gender: GENDERS[user?.sex ?? profile?.gender ?? ''] ?? '',
    region: [user?.province, user?.city].filter(Boolean).join(' '),
    official,
    self,
  }
}

export const premiumClass = (level) => (['S', 'A', 'B'].includes(String(level).toUpperCase()) ? `premium-${String(level).toLowerCase()}` : 'premium-other')
