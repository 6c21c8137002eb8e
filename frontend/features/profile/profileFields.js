// The profile form: its limits (counted in code points of the trimmed text, so one emoji
// is one character), the readers of the server's gender, birthday and tags, the values
// sent back, the completeness card and the form's checks.
import { text } from '../../api/envelope.js'

export const PROFILE_LIMITS = Object.freeze({ nickname: 30, province: 50, city: 50, address: 200, bio: 500, tags: 4, tag: 6 })

export const ProfileTexts = Object.freeze({
  nicknameRequired: '昵称不能为空',
  nicknameTooLong: '昵称不能超过 30 个字',
  provinceTooLong: '省份不能超过 50 个字',
  cityTooLong: '城市不能超过 50 个字',
  addressTooLong: '详细地址不能超过 200 个字',
  bioTooLong: '个人简介不能超过 500 个字',
  tagsFull: '最多添加 4 个标签',
  tagSeparator: '标签不能包含逗号或换行',
  tagTooLong: '单个标签不能超过 6 个字',
})

export const Gender = Object.freeze({ unset: 0, male: 1, female: 2 })
export const GENDER_LABELS = Object.freeze({ [Gender.unset]: '未知', [Gender.male]: '男', [Gender.female]: '女' })
// What a save sends for each gender.
const GENDER_WIRE = Object.freeze({ [Gender.male]: '0', [Gender.female]: '1', [Gender.unset]: '2' })

export const DEFAULT_DISPLAY_NAME = '奎洛用户'

export const codePointLength = (value) => [...text(value)].length

const TAG_SEPARATOR = /[,，\r\n]/

// ---- readers of the cached user record ----

// The server's `sex` ("0" male, "1" female, "2" not set, or the words), else `gender`.
export function readGender(user) {
  const sex = user?.sex
  if (sex !== undefined && sex !== null && text(sex) !== '') {
    const value = text(sex).toLowerCase()
    if (value === '0' || value === 'male') return Gender.male
    if (value === '1' || value === 'female') return Gender.female
    return Gender.unset
  }
  const gender = text(user?.gender).toLowerCase()
  if (gender === '1') return Gender.male
  if (gender === '2' || gender.includes('female')) return Gender.female
  if (gender.includes('male')) return Gender.male
  return Gender.unset
}

export const genderWireValue = (gender) => GENDER_WIRE[gender] ?? GENDER_WIRE[Gender.unset]

const two = (value) => String(value).padStart(2, '0')
const localDate = (date) => `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`

// "YYYY-MM-DD" or "" from the server's birthday: an epoch time of 10 (seconds) to 13
// digits as the local date, a written date (a time after it dropped), or 8 digits.
export function readBirthday(value) {
  const raw = text(value)
  if (!raw || raw === '0') return ''
  if (/^\d{10,13}$/.test(raw)) {
    const ms = raw.length === 10 ? Number(raw) * 1000 : Number(raw)
    const date = new Date(ms)
    return Number.isNaN(date.getTime()) ? '' : localDate(date)
  }
  const written = /^(\d{4}-\d{2}-\d{2})(?:$|[ T])/.exec(raw)
  if (written) return written[1]
  const compact = /^(\d{4})(\d{2})(\d{2})$/.exec(raw)
  if (compact) return `${compact[1]}-${compact[2]}-${compact[3]}`
  return ''
}

// At most four tags: an array, a JSON array text, or a comma list; each trimmed, and
// empty, separated, over-long and repeated ones skipped.
export function readTags(value) {
  let items = []
  if (Array.isArray(value)) items = value
  else if (typeof value === 'string') {
    const raw = value.trim()
    items = raw.split(',')
    if (raw.startsWith('[')) {
      try {
        const parsed = JSON.parse(raw)
        if (Array.isArray(parsed)) items = parsed
      } catch {
        // A broken JSON text is read as a comma list.
      }
    }
  }
  const tags = []
  for (const item of items) {
    if (item === null || item === undefined || typeof item === 'object') continue
    const tag = text(item)
    if (!tag || TAG_SEPARATOR.test(tag) || codePointLength(tag) > PROFILE_LIMITS.tag || tags.includes(tag)) continue
    tags.push(tag)
    if (tags.length === PROFILE_LIMITS.tags) break
  }
  return tags
}

const firstOf = (user, fields) => {
  for (const field of fields) {
    const value = user?.[field]
    if (value !== undefined && value !== null && text(value) !== '') return value
  }
  return undefined
}

export const readAvatar = (user) => text(firstOf(user, ['avatar', 'avatarUrl']))
export const readCardCover = (user) => text(firstOf(user, ['profileCardCover', 'profile_card_cover']))
// A new card cover under every spelling the views read, to lay over the user record.
export const cardCoverPatch = (url, ossId) => ({
  profileCardCover: url,
  profile_card_cover: url,
  profileCardCoverOssId: ossId,
  profile_card_cover_oss_id: ossId,
  profileCardCoverOssID: ossId,
})
export const readProfileTags = (user) => readTags(firstOf(user, ['profile_tags', 'profileTags', 'tags']) ?? [])
export const readAccount = (user) => text(firstOf(user, ['username', 'account']))
export const readUserId = (user) => text(firstOf(user, ['id', 'userId']))

export const emptyProfileForm = () => ({
  nickname: '',
  gender: Gender.unset,
  birthday: '',
  province: '',
  city: '',
  address: '',
  bio: '',
  tags: [],
  avatar: '',
  cardCover: '',
  account: '',
  userId: '',
})

// Fills the form from the cached user record: account, id, places and tags always; the
// nickname, signature and birthday only into empty fields, the gender only while unset.
export function fillProfileForm(form, user) {
  const record = user && typeof user === 'object' ? user : {}
  form.account = readAccount(record)
  form.userId = readUserId(record)
  form.province = text(record.province)
  form.city = text(record.city)
  form.address = text(record.address)
  form.tags = readProfileTags(record)
  if (!form.nickname) form.nickname = text(record.nickname)
  if (!form.bio) form.bio = text(record.bio)
  if (!form.birthday) form.birthday = readBirthday(record.birthday)
  if (form.gender === Gender.unset) form.gender = readGender(record)
  const avatar = readAvatar(record)
  if (avatar) form.avatar = avatar
  const cover = readCardCover(record)
  if (cover) form.cardCover = cover
  return form
}

export const displayNameOf = (form) => text(form.nickname) || form.account || form.userId || DEFAULT_DISPLAY_NAME

// The first letter of a name, upper-cased ("Z" of "ZQ" without one).
export const initialOf = (name) => ([...text(name)][0] ?? 'ZQ'[0]).toUpperCase()

// ---- tags typed in ----

// { tags } after adding `input`, or { warning } (nothing changes); a repeat is dropped
// without a word.
export function addTag(tags, input) {
  const tag = text(input)
  if (!tag) return { tags }
  if (tags.length >= PROFILE_LIMITS.tags) return { warning: ProfileTexts.tagsFull }
  if (TAG_SEPARATOR.test(tag)) return { warning: ProfileTexts.tagSeparator }
  if (codePointLength(tag) > PROFILE_LIMITS.tag) return { warning: ProfileTexts.tagTooLong }
  return { tags: tags.includes(tag) ? tags : [...tags, tag] }
}

// ---- completeness and its reward ----

export function profileCompleteness(form) {
  const missing = []
  if (!text(form.nickname)) missing.push('昵称')
  if (!text(form.avatar)) missing.push('头像')
  if (form.gender === Gender.unset) missing.push('性别')
  if (!text(form.birthday)) missing.push('生日')
  const count = 4 - missing.length
  return {
    missing,
    count,
    complete: missing.length === 0,
    title: missing.length === 0 ? '资料已完善' : '资料完善度',
    ratio: count / 4,
    hint: missing.length === 0 ? '已经达到领取条件，保存后奖励自动计入' : `还差：${missing.join('、')}`,
  }
}

// The reward line of the "complete_profile" rule's status ({amount, earned}), or "".
export function rewardLine(status, complete) {
  if (!status) return ''
  if (status.earned === true) return `已获得 +${status.amount} 成长值`
  if (complete) return `保存后自动发放 +${status.amount} 成长值`
  if (status.earned === false) return `补齐后可得 +${status.amount} 成长值（一次性）`
  return `完善资料可得 +${status.amount} 成长值（一次性）`
}

// ---- the save ----

// The first refusal of the form (text), or "" when it may be saved.
export function profileFormError(form) {
  const nickname = codePointLength(form.nickname)
  if (nickname === 0) return ProfileTexts.nicknameRequired
  if (nickname > PROFILE_LIMITS.nickname) return ProfileTexts.nicknameTooLong
  if (codePointLength(form.province) > PROFILE_LIMITS.province) return ProfileTexts.provinceTooLong
  if (codePointLength(form.city) > PROFILE_LIMITS.city) return ProfileTexts.cityTooLong
  if (codePointLength(form.address) > PROFILE_LIMITS.address) return ProfileTexts.addressTooLong
  if (codePointLength(form.bio) > PROFILE_LIMITS.bio) return ProfileTexts.bioTooLong
  for (const tag of form.tags) {
    if (TAG_SEPARATOR.test(tag)) return ProfileTexts.tagSeparator
    if (codePointLength(tag) > PROFILE_LIMITS.tag) return ProfileTexts.tagTooLong
  }
  return ''
}

// The profile update's fields of a checked form.
export function profileUpdateOf(form, cardCoverOssId = '') {
  const fields = {
    nickname: text(form.nickname),
    sex: genderWireValue(form.gender),
    province: text(form.province),
    city: text(form.city),
    address: text(form.address),
    bio: text(form.bio),
    profileTags: [...form.tags],
  }
  if (text(form.birthday)) fields.birthday = text(form.birthday)
  if (text(cardCoverOssId)) fields.profileCardCoverOssId = text(cardCoverOssId)
  return fields
}

// ---- the birthday picker ----

export const daysInMonth = (year, month) => new Date(year, month, 0).getDate()

// This year down to 100 years before it.
export const birthdayYears = (now = new Date()) => Array.from({ length: 101 }, (_, i) => now.getFullYear() - i)

export const birthdayText = (year, month, day) => `${year}-${two(month)}-${two(day)}`
