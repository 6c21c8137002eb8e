// The cached user record ("user_info_cache") as the profile popups read and patch it.
import { StorageKeys, storage } from '../../app/storage.js'

export function readCachedUser(store = storage) {
  try {
    const parsed = JSON.parse(store.get(StorageKeys.userInfoCache) ?? '')
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null
  } catch {
    return null
  }
}

// The record with the new card cover under every spelling the views read; stored and
// returned.
export function patchCachedCardCover(url, ossId, store = storage) {
  const record = {
    ...(readCachedUser(store) ?? {}),
    profileCardCover: url,
    profile_card_cover: url,
    profileCardCoverOssId: ossId,
    profile_card_cover_oss_id: ossId,
    profileCardCoverOssID: ossId,
  }
  store.set(StorageKeys.userInfoCache, JSON.stringify(record))
  return record
}
