/*
 * The side navigation's view of the cached user record: the avatar button and the
 * profile card. The card's cover, when the user set none, is drawn locally from
 * `coverSeed` (shared/format/coverGradient.js), so no name leaves the machine for a
 * placeholder picture.
 */
import { firstText, text } from '../../session/readers.js'
import { DEFAULT_DISPLAY_NAME, GENDER_LABELS, readBirthday, readGender } from '../profile/index.js'
import { httpUrl } from '../../api/envelope.js'

const UNKNOWN = '未知'

export function readUserRecord(raw) {
  try {
    const parsed = JSON.parse(raw ?? '')
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {}
  } catch {
    return {}
  }
}

export function profileSummary(user) {
  const record = user && typeof user === 'object' ? user : {}
  const username = firstText(record, ['username', 'userName'])
  const name = firstText(record, ['nickname', 'nickName', 'name']) || username || firstText(record, ['account', 'email'])
  const gender = GENDER_LABELS[readGender(record)]
  const location = [text(record.province), text(record.city)].filter((part) => part && part !== UNKNOWN).join(' ')
  const birthday = readBirthday(record.birthday)
  const premium = record.isPremiumId === true || text(record.isPremiumId) === '1' ? username : firstText(record, ['prettyId', 'premiumId'])
  return {
    name: name || DEFAULT_DISPLAY_NAME,
    // The avatar button's letter: the name's first character upper-cased, else "ZQ".
    initial: name ? [...name][0].toUpperCase() : 'ZQ',
    avatar: httpUrl(firstText(record, ['avatar', 'avatarUrl', 'avatar_url'])),
    cover: httpUrl(firstText(record, ['profileCardCover', 'profileCardCoverUrl', 'cover'])),
    coverSeed: username || 'default',
    gender: gender === '男' || gender === '女' ? gender : '',
    idText: `ID: ${username || '--'}`,
    premiumText: premium ? `靓号 ${premium}` : '',
    location: location && location !== UNKNOWN ? location : '',
    birthday: birthday && birthday !== UNKNOWN ? birthday : '',
    signature: firstText(record, ['signature', 'bio', 'remark']) || '这家伙很懒，什么都没留下',
  }
}
