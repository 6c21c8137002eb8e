// The holder's details a verification takes: a real name and a resident identity number
// (17 digits, an ISO 7064 MOD 11-2 check character, a real birth date, a sequence other
// than "000").

const NAME = /^[\p{Script=Han}A-Za-z·•]{2,32}$/u

export const isValidRealName = (value) => NAME.test(String(value ?? '').trim())

const WEIGHTS = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
const CHECK_CHARACTERS = '10X98765432'

export function idCheckCharacter(first17) {
  let sum = 0
  for (let index = 0; index < 17; index += 1) sum += Number(first17[index]) * WEIGHTS[index]
  return CHECK_CHARACTERS[sum % 11]
}

function realBirthDate(text) {
  const year = Number(text.slice(0, 4))
  const month = Number(text.slice(4, 6))
  const day = Number(text.slice(6, 8))
  if (year < 1800 || year > 2099 || month < 1 || month > 12 || day < 1) return false
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate()
}

export function isValidIdNumber(value) {
  const number = String(value ?? '')
    .trim()
    .toUpperCase()
  if (!/^\d{17}[\dX]$/.test(number)) return false
  if (!realBirthDate(number.slice(6, 14))) return false
  if (number.slice(14, 17) === '000') return false
  return idCheckCharacter(number) === number[17]
}
