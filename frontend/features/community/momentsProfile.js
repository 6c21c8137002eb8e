import { httpUrl } from '../../api/envelope.js'
// The moments view's header: who the moments belong to, from the user query the contacts
// area plugs in at start-up (it imports this area, so this area cannot import it; until
// then there is no profile and the header falls back to what it was given).

let query = null

export const communityUserProfiles = {
  // query(userId) -> the public user record or null
  provide(fn) {
    query = typeof fn === 'function' ? fn : null
  },
  query: (userId) => (query && userId ? Promise.resolve(query(userId)).catch(() => null) : Promise.resolve(null)),
}

const word = (value) => (typeof value === 'string' ? value.trim() : '')

// { displayName, bio, cover, avatar, initial } from the profile (may be null), the
// signed-in user's cached record (the mine view only) and the name the opener knew.
export function momentsHeader({ profile = null, mine = false, cached = null, initialDisplayName = '', title = '' } = {}) {
  const own = mine ? cached : null
  const displayName =
    word(profile?.nickname) ||
    word(profile?.username) ||
    word(own?.nickname) ||
    word(own?.nickName) ||
    word(own?.username) ||
    word(own?.userName) ||
    word(initialDisplayName)
  const coverValue = word(profile?.momentsCover)
  return {
    displayName,
    bio: word(profile?.bio) || word(own?.bio),
    cover: /^[0-9]+$/.test(coverValue) ? '' : httpUrl(coverValue),
    avatar: httpUrl(profile?.avatar),
    initial: [...(displayName || title)][0] ?? '·',
  }
}
