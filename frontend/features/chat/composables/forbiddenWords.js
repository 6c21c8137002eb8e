/*
 * Forbidden-word matching: a text and the words are compared in one normal form, so that
 * blanks, punctuation, full-width letters and case cannot hide a word.
 */
import { ref } from 'vue'

export const DEFAULT_FORBIDDEN_TIP = '请保持平台内沟通，谨防受骗，如有违规请'
export const FORBIDDEN_REFRESH_MS = 10 * 60 * 1000
export const OWN_FORBIDDEN_WARNING = '警告：请勿引导站外联系或交易，违规将被处罚'
export const ANONYMOUS_FORBIDDEN_TIP = '请保持平台内沟通，谨防受骗'

const JUDGED_TEXTS = 2000

const FULL_WIDTH = /[\uFF01-\uFF5E]/g
const NOT_LETTER_OR_DIGIT = /[^\p{L}\p{N}]/gu

// Ideographic space dropped, full-width ASCII folded, lower-cased, only letters and digits kept.
export function normalizeForbiddenText(value) {
  return String(value ?? '')
    .replace(/\u3000/g, '')
    .replace(FULL_WIDTH, (ch) => String.fromCharCode(ch.charCodeAt(0) - 0xfee0))
    .toLowerCase()
    .replace(NOT_LETTER_OR_DIGIT, '')
}

// The words in normal form, blanks dropped.
export function normalizedWords(words) {
  return [...new Set((words ?? []).map(normalizeForbiddenText).filter(Boolean))]
}

export function matchesForbidden(textValue, words) {
  const normal = normalizeForbiddenText(textValue)
  return normal !== '' && words.some((word) => normal.includes(word))
}

/**
 * The word list with its version and tip: refreshed at most once every 10 minutes, one
 * fetch at a time; a failure keeps what was there.
 */
export function createForbiddenWordStore({ fetchWords, now = () => Date.now() }) {
  const words = ref([])
  const tip = ref(DEFAULT_FORBIDDEN_TIP)
  let version = ''
  let fetchedAt = -Infinity
  let running = null

  function refresh() {
    if (running) return running
    if (now() - fetchedAt < FORBIDDEN_REFRESH_MS) return Promise.resolve(false)
    running = (async () => {
      try {
        const answer = await fetchWords(version)
        if (answer.tip.trim()) tip.value = answer.tip
        if (answer.changed) {
          words.value = normalizedWords(answer.words.map((word) => word.trim()))
          version = answer.version
        }
        fetchedAt = now()
        return true
      } catch {
        return false
      } finally {
        running = null
      }
    })()
    return running
  }

  function reset() {
    words.value = []
    tip.value = DEFAULT_FORBIDDEN_TIP
    version = ''
    fetchedAt = -Infinity
  }

  // The list asks about every row it draws, on every change of its rows: a text is judged once
  // per word list (the cache starts anew with each list, and when it grows too large).
  let judged = new Map()
  let judgedWith = null
  function matches(value) {
    const list = words.value
    if (judgedWith !== list || judged.size >= JUDGED_TEXTS) {
      judged = new Map()
      judgedWith = list
    }
    const key = String(value ?? '')
    let hit = judged.get(key)
    if (hit === undefined) judged.set(key, (hit = matchesForbidden(key, list)))
    return hit
  }

  return { words, tip, refresh, reset, matches, version: () => version }
}
