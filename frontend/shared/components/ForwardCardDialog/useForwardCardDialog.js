/*
 * The forward target picker's behaviour: three tabs (recent conversations, contacts,
 * groups) with a keyword each, choices kept across tabs, the recent list filtered here,
 * contacts searched by the caller, groups filtered here and, 260 ms after typing, also
 * found by their members' names (only the newest search's answer applies). Every opening
 * starts on the recent tab with nothing chosen.
 */
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { isolatedList } from '../../format/isolate.js'

export const GROUP_MEMBER_SEARCH_DELAY_MS = 260
export const FORWARD_TABS = Object.freeze([
  { id: 'recent', label: '最近会话', placeholder: '搜索会话/联系人', empty: '暂无会话' },
  { id: 'contacts', label: '联系人', placeholder: '搜索联系人', empty: '暂无联系人' },
  { id: 'groups', label: '群聊', placeholder: '搜索群聊或群成员', empty: '暂无群聊' },
])
export const NOTHING_FOUND = '没有找到相关对象'

const lower = (value) => String(value ?? '').toLowerCase()
const keywordOf = (value) => lower(value).trim()

// Recent conversations whose title, subtitle, user id or id hold the keyword.
export function filterRecent(targets, keyword) {
  const word = keywordOf(keyword)
  if (!word) return targets
  return targets.filter((target) => [target.title, target.subtitle, target.userId, target.id].some((field) => lower(field).includes(word)))
}

// Groups matching by title or id, then groups with matching members (subtitle naming
// them), each once; `memberHits` maps a group id (without "GROUP") to member names.
export function filterGroups(groups, keyword, memberHits = {}) {
  const word = keywordOf(keyword)
  if (!word) return groups
  const found = groups.filter((group) => lower(group.title).includes(word) || lower(group.id).includes(word))
  const seen = new Set(found.map((group) => group.id))
  for (const group of groups) {
    const names = memberHits[groupIdOf(group)]
    if (seen.has(group.id) || !names?.length) continue
    seen.add(group.id)
    found.push({ ...group, subtitle: `群成员：${isolatedList(names)}` })
  }
  return found
}

export const groupIdOf = (target) => String(target.id ?? '').replace(/^GROUP/, '')

/**
 * props: the dialog's props; emit: its emit; searchMembers(groupIds, keyword) ->
 * { groupId: [names] }; schedule/cancel: timers.
 */
export function useForwardCardDialog(props, emit, { searchMembers, schedule = setTimeout, cancel = clearTimeout } = {}) {
  const tab = ref('recent')
  const keywords = reactive({ recent: '', contacts: '', groups: '' })
  const chosen = shallowRef(new Map())
  const memberHits = shallowRef({})
  const memberSearching = ref(false)
  let memberTimer = null
  let memberRun = 0

  function reset() {
    tab.value = 'recent'
    Object.assign(keywords, { recent: '', contacts: '', groups: '' })
    chosen.value = new Map()
    memberHits.value = {}
    memberSearching.value = false
    cancel(memberTimer)
    memberRun++
  }
  watch(() => props.open, reset)

  function setKeyword(value) {
    keywords[tab.value] = value
    if (tab.value === 'contacts') emit('search-contacts', value.trim())
    if (tab.value === 'groups') searchGroupMembers(value)
  }

  function searchGroupMembers(value) {
    cancel(memberTimer)
    const run = ++memberRun
    memberHits.value = {}
    const word = value.trim()
    memberSearching.value = false
    if (!word || typeof searchMembers !== 'function') return
    memberSearching.value = true
    memberTimer = schedule(async () => {
      let hits = {}
      try {
        hits = (await searchMembers(props.groupTargets.map(groupIdOf), word)) ?? {}
      } catch {
        // titles still match
      }
      if (run !== memberRun) return
      memberHits.value = hits
      memberSearching.value = false
    }, GROUP_MEMBER_SEARCH_DELAY_MS)
  }

  const keyword = computed(() => keywords[tab.value])
  const rows = computed(() => {
    if (tab.value === 'recent') return filterRecent(props.recentTargets, keywords.recent)
    if (tab.value === 'contacts') return keywords.contacts.trim() ? props.searchedContactTargets : props.contactTargets
    return filterGroups(props.groupTargets, keywords.groups, memberHits.value)
  })
  const searching = computed(
    () => (tab.value === 'contacts' && keywords.contacts.trim() && props.contactSearchLoading) || (tab.value === 'groups' && memberSearching.value),
  )
  const searchingText = computed(() => (tab.value === 'contacts' ? '正在搜索联系人...' : '正在搜索群成员...'))
  const emptyText = computed(() => (keyword.value.trim() ? NOTHING_FOUND : FORWARD_TABS.find((entry) => entry.id === tab.value).empty))

  const isChosen = (target) => chosen.value.has(target.id)
  function toggle(target) {
    const next = new Map(chosen.value)
    if (next.has(target.id)) next.delete(target.id)
    else next.set(target.id, target)
    chosen.value = next
  }
  const count = computed(() => chosen.value.size)
  const confirm = () => count.value && !props.loading && emit('confirm', [...chosen.value.values()])
  const close = () => !props.loading && emit('close')

  return { tab, keyword, rows, searching, searchingText, emptyText, count, isChosen, toggle, setKeyword, confirm, close, reset }
}
