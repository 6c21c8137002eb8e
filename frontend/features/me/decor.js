// The decoration page's rules: cover records, the three kinds of item with the record
// fields they read and the update they send, which item is current, item names, and the
// upload id a cover must have. Pure.
import { field, int, isHttpUrl, nullableInt, objects, text } from '../../api/envelope.js'

export const DecorScene = Object.freeze({ profileCard: 'profile_card', moments: 'moments' })
export const SCENE_LABELS = Object.freeze({ [DecorScene.profileCard]: '资料卡背景', [DecorScene.moments]: '社区背景' })

export const DecorKind = Object.freeze({ avatar: 'avatar', profileCard: 'profileCard', moments: 'moments' })

// Per kind: tab label, item prefix, empty text, the record's address names (first present
// wins), the update field, and the success text.
export const DECOR_KINDS = Object.freeze({
  [DecorKind.avatar]: {
    tab: '头像',
    prefix: '头像',
    empty: '暂无头像装扮',
    names: ['avatar', 'avatarUrl', 'avatar_url'],
    field: 'avatar',
    update: 'avatarOssId',
    done: '头像已更新',
  },
  [DecorKind.profileCard]: {
    tab: '资料卡封面',
    prefix: '封面',
    empty: '暂无资料卡封面',
    names: ['profileCardCover', 'profile_card_cover', 'profileCardCoverUrl', 'profile_card_cover_url'],
    field: 'profileCardCover',
    update: 'profileCardCoverOssId',
    done: '资料卡封面已更新',
  },
  [DecorKind.moments]: {
    tab: '社区封面',
    prefix: '封面',
    empty: '暂无社区封面',
    names: ['momentsCover', 'moments_cover', 'momentsCoverUrl', 'moments_cover_url'],
    field: 'momentsCover',
    update: 'momentsCoverOssId',
    done: '社区封面已更新',
  },
})
export const INVALID_COVER = '该封面资源无效'

// Covers with a web address, by `sort` (missing counts as 0).
export function decorCoversFrom(data) {
  return objects(data, (item) => ({
    id: text(item.id),
    url: text(item.url),
    ossId: text(field(item, 'ossId')),
    sort: nullableInt(item.sort) ?? 0,
  }))
    .filter((cover) => isHttpUrl(cover.url))
    .sort((a, b) => int(a.sort) - int(b.sort))
}

// An address without its query and fragment; '' when it is not a web address.
export function bareAddress(value) {
  const address = text(value)
  if (!isHttpUrl(address)) return ''
  return address.replace(/[?#].*$/, '')
}

// The record's address of a kind: the first name present, only a web address counting.
export function recordAddress(record, kind) {
  for (const name of DECOR_KINDS[kind].names) {
    const value = record?.[name]
    if (value !== undefined && value !== null && text(value) !== '') return bareAddress(value)
  }
  return ''
}

export const isCurrentItem = (item, record, kind) => {
  const current = recordAddress(record, kind)
  return current !== '' && bareAddress(item?.url) === current
}

export const itemName = (kind, index) => `${DECOR_KINDS[kind].prefix} ${String(index + 1).padStart(2, '0')}`

// The update for choosing an item, or { error } when a cover has no all-digit upload id.
export function decorUpdate(kind, item) {
  const { update } = DECOR_KINDS[kind]
  if (kind === DecorKind.avatar) return { fields: { [update]: text(item.ossId) || text(item.url) } }
  const ossId = text(item.ossId)
  if (!/^\d+$/.test(ossId)) return { error: INVALID_COVER }
  return { fields: { [update]: ossId } }
}
