// The invite and remove dialog's state. Invite: the user's friends, searchable by remark,
// nick, name and id, with those already in the group checked and disabled. Remove: every
// member that is neither owner nor admin. Loads carry counters so only the newest answer
// counts; a reload keeps the keyword and the choices still possible. `deps`: { chat, loadFriends, toast }.
import { computed, ref, shallowRef } from 'vue'
import { isPlainRole, memberDisplayName, sortMembers } from '../groupRules.js'
import { loadAllMembers } from './useGroupManage.js'

// A friend row as a person of this dialog: chat id and the names to show and search.
export function friendPerson(friend) {
  const id = String(friend?.imUserId || friend?.userId || '').trim()
  const nick = String(friend?.nickname || '').trim()
  const username = String(friend?.username || '').trim()
  const remark = String(friend?.remark || '').trim()
  return { userID: id, name: remark || nick || username || id, words: [remark, nick, username, id] }
}

export function memberPerson(member, remark = '') {
  return {
    userID: member.userID,
    name: memberDisplayName(member, remark),
    avatar: member.avatar || '',
    words: [remark, member.nameCard, member.nick, member.userID].map((word) => String(word ?? '')),
  }
}

// People whose remark, name card, nick, name or id contains the keyword, any case.
export function searchPeople(people, keyword) {
  const word = String(keyword ?? '')
    .trim()
    .toLowerCase()
  if (!word) return people
  return people.filter((person) => person.words.some((text) => text.toLowerCase().includes(word)))
}

export function useGroupMemberAction(deps) {
  const mode = ref('invite') // invite | remove
  const groupId = ref('')
  const people = shallowRef([])
  const state = ref('idle') // idle | loading | failed | ready
  const inGroup = ref(new Set())
  const checking = ref(false)
  const keyword = ref('')
  const chosen = ref([])
  const busy = ref(false)
  let generation = 0

  const shown = computed(() => searchPeople(people.value, keyword.value))
  const isMember = (person) => mode.value === 'invite' && inGroup.value.has(person.userID)
  const selectable = (person) => !isMember(person) && !(mode.value === 'invite' && checking.value)
  const emptyText = computed(() => {
    if (state.value === 'loading') return '加载成员中...'
    if (keyword.value.trim()) return mode.value === 'invite' ? '没有匹配的好友' : '没有匹配的成员'
    return mode.value === 'invite' ? '暂无可添加好友' : '暂无可移除成员'
  })

  async function checkMembership(mine, list) {
    checking.value = true
    try {
      const found = await deps.chat.getGroupMemberProfiles(
        groupId.value,
        list.map((person) => person.userID),
      )
      if (mine === generation) inGroup.value = new Set(found.map((member) => member.userID))
    } catch {
      if (mine === generation) deps.toast.error('检查群成员失败')
    } finally {
      if (mine === generation) checking.value = false
    }
  }

  async function open(nextMode, id, remarkOf = () => '') {
    mode.value = nextMode
    groupId.value = id
    keyword.value = ''
    chosen.value = []
    busy.value = false
    inGroup.value = new Set()
    people.value = []
    state.value = 'loading'
    await load(remarkOf)
  }

  // The group changed elsewhere while the dialog shows: its people are read again, the
  // keyword kept and the choices kept where they may still be chosen.
  async function reload(remarkOf = () => '') {
    if (busy.value) return
    await load(remarkOf)
    if (state.value === 'ready') chosen.value = chosen.value.filter((id) => people.value.some((person) => person.userID === id && selectable(person)))
  }

  async function load(remarkOf) {
    const mine = ++generation
    const nextMode = mode.value
    const id = groupId.value
    try {
      if (nextMode === 'invite') {
        const list = (await deps.loadFriends()).map(friendPerson).filter((person) => person.userID)
        if (mine !== generation) return
        people.value = list
        state.value = 'ready'
        if (list.length) await checkMembership(mine, list)
      } else {
        const members = await loadAllMembers(deps.chat, id)
        if (mine !== generation) return
        const plain = sortMembers(
          members.filter((member) => isPlainRole(member.role)),
          (member) => memberDisplayName(member, remarkOf(member.userID)),
        )
        people.value = plain.map((member) => memberPerson(member, remarkOf(member.userID)))
        state.value = 'ready'
      }
    } catch (error) {
      if (mine !== generation) return
      state.value = 'failed'
      deps.toast.error(error?.message || (nextMode === 'invite' ? '加载好友失败' : '加载群成员失败'))
    }
  }

  const isChosen = (person) => chosen.value.includes(person.userID)
  function toggle(person) {
    if (!selectable(person)) return
    chosen.value = isChosen(person) ? chosen.value.filter((id) => id !== person.userID) : [...chosen.value, person.userID]
  }

  // Runs the invite or removal; true when done. The selection stays on failure.
  async function submit() {
    if (!chosen.value.length || busy.value) return false
    busy.value = true
    const invite = mode.value === 'invite'
    try {
      if (invite) await deps.chat.addGroupMembers(groupId.value, chosen.value)
      else await deps.chat.deleteGroupMembers(groupId.value, chosen.value)
      deps.chat.notifyGroupProfileUpdated?.(groupId.value)
      deps.toast.success(invite ? '已发出邀请' : '已移出')
      return true
    } catch (error) {
      deps.toast.error(error?.message || (invite ? '邀请失败' : '移除失败'))
      return false
    } finally {
      busy.value = false
    }
  }

  return { mode, people, state, checking, keyword, chosen, busy, shown, emptyText, isMember, selectable, isChosen, toggle, open, reload, submit }
}
