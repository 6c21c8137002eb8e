// The identity checks the stand-in's real-name service makes: the holder's name and the
// resident identity number (17 digits and an ISO 7064 MOD 11-2 check character, a real
// birth date from 1800 to 2099, a sequence code other than "000"), and the holder's age.

const NAME = /^[\p{Script=Han}A-Za-z·•]{2,32}$/u
const WEIGHTS = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
const CHECK_CHARACTERS = '10X98765432'

export const validRealName = (name) => NAME.test(String(name ?? '').trim())

export function checkCharacter(first17) {
  const sum = [...first17].reduce((total, digit, i) => total + Number(digit) * WEIGHTS[i], 0)
  return CHECK_CHARACTERS[sum % 11]
}

// { year, month, day } of a valid number (a lower-case "x" is accepted), else null.
export function identityBirthDate(value) {
  const text = String(value ?? '')
    .trim()
    .toUpperCase()
  if (!/^\d{17}[\dX]$/.test(text)) return null
  if (checkCharacter(text.slice(0, 17)) !== text[17]) return null
  if (text.slice(14, 17) === '000') return null
  const year = Number(text.slice(6, 10))
  const month = Number(text.slice(10, 12))
  const day = Number(text.slice(12, 14))
  if (year < 1800 || year > 2099) return null
  const date = new Date(Date.UTC(year, month - 1, day))
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null
  return { year, month, day }
}

// Whole years of age on the server's local day (UTC+08:00) of `nowMs`.
export function ageOn(birth, nowMs) {
  const today = new Date(nowMs + 8 * 3600 * 1000)
  const [year, month, day] = [today.getUTCFullYear(), today.getUTCMonth() + 1, today.getUTCDate()]
  const hadBirthday = month > birth.month || (month === birth.month && day >= birth.day)
  return year - birth.year - (hadBirthday ? 0 : 1)
}

// The start of the 18th birthday on the server's local day, the moment `ageOn` reaches 18
// (one born on 29 February comes of age on 1 March in a common year).
export const adultFrom = (birth) => Date.UTC(birth.year + 18, birth.month - 1, birth.day) - 8 * 3600 * 1000

// "110***********1234": enough for an operator to tell submissions apart.
export const maskIdentity = (value) => {
  const text = String(value ?? '')
  return text.length > 7 ? `${text.slice(0, 3)}${'*'.repeat(text.length - 7)}${text.slice(-4)}` : '*'.repeat(text.length)
}
