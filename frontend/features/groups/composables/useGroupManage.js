// The management dialog's data and its changes: the profile, every member (30 pages of
// 100, missing nicks and faces filled), the switches and options, mutes and admin
// changes run one member after another (the first failure stops the rest). Each change
// tells the open views of the group, reloads and reports. `deps`: { chat, toast, now }.
import { computed, ref, shallowRef } from 'vue'
import {
  isManageAdmin,
  isManageOwner,
  isOwnerRole,
  isAdminRole,
  muteDurationText,
  muteEndMs,
  muteInFuture,
  readInviteOption,
  readJoinOption,
  sortMembers,
  memberDisplayName,
} from '../groupRules.js'

export const MANAGE_MEMBER_PAGES = 30
const PAGE = 100
const NO_MUTE_ALL = new Set(['private', 'chatroom', 'meeting', 'avchatroom'])
const JOIN_OPTION_TYPES = new Set(['community', 'public'])

// Every member, page by page; missing nicks and faces from the user profiles.
export async function loadAllMembers(chat, groupId, pages = MANAGE_MEMBER_PAGES) {
  const members = new Map()
  let offset = 0
  for (let page = 0; page < pages; page++) {
    const answer = await chat.getGroupMemberList(groupId, PAGE, offset)
    for (const member of answer.list) if (!members.has(member.userID)) members.set(member.userID, member)
    if (answer.finished || !answer.list.length) break
    offset = /^\d+$/.test(answer.nextSeq) ? Number(answer.nextSeq) : answer.nextSeq
  }
  const missing = [...members.values()].filter((member) => !member.nick || !member.avatar).map((member) => member.userID)
  if (missing.length) {
    for (const profile of await chat.getUserProfiles(missing)) {
      const member = members.get(profile.userID)
      if (member) members.set(profile.userID, { ...member, nick: member.nick || profile.nick || '', avatar: member.avatar || profile.avatar || '' })
    }
  }
  return [...members.values()]
}

// Runs `step` for each item in turn; stops at the first failure and rethrows it.
export async function oneAfterAnother(items, step) {
  for (const item of items) await step(item)
}

export function useGroupManage(deps) {
  const groupId = ref('')
  const profile = shallowRef(null)
  const members = shallowRef([])
  const state = ref('idle') // idle | loading | failed | ready
  const membersError = ref('')
  const busy = ref(false)
  let generation = 0

  const type = computed(() => String(profile.value?.groupType ?? '').toLowerCase())
  const manager = computed(() => isManageAdmin(profile.value?.role))
  const owner = computed(() => isManageOwner(profile.value?.role))
  const canMuteAll = computed(() => manager.value && !NO_MUTE_ALL.has(type.value))
  const canJoinOption = computed(() => manager.value && JOIN_OPTION_TYPES.has(type.value))
  const canInviteOption = computed(() => manager.value && type.value !== 'avchatroom')
  const canAdmins = computed(() => owner.value && type.value !== 'private' && type.value !== 'avchatroom')
  const joinOption = computed(() => readJoinOption(profile.value?.joinOption))
  const inviteOption = computed(() => readInviteOption(profile.value?.inviteOption))

  const nameOf = (member) => memberDisplayName(member)
  const sorted = computed(() => sortMembers(members.value, nameOf))
  const plain = computed(() => sorted.value.filter((member) => !isOwnerRole(member.role) && !isAdminRole(member.role)))
  const muted = computed(() => sorted.value.filter((member) => muteInFuture(member.muteTime, deps.now())))
  const mutable = computed(() => plain.value.filter((member) => !muteInFuture(member.muteTime, deps.now())))
  const admins = computed(() => sorted.value.filter((member) => isAdminRole(member.role)))
  const remaining = (member) => muteDurationText(Math.max(0, (muteEndMs(member.muteTime) - deps.now()) / 1000))

  async function load(id = groupId.value) {
    const mine = ++generation
    groupId.value = id
    state.value = 'loading'
    const next = await deps.chat.getGroupProfile(id)
    if (mine !== generation) return
    if (!next) {
      state.value = 'failed'
      return
    }
    profile.value = next
    membersError.value = ''
    if (isManageAdmin(next.role)) {
      try {
        const list = await loadAllMembers(deps.chat, id)
        if (mine !== generation) return
        members.value = list
      } catch {
        if (mine !== generation) return
        membersError.value = '加载群成员失败'
      }
    }
    state.value = 'ready'
  }

  // One change: run it, tell the group's open views, reload, report.
  async function change(run, success, failure = '群管理设置更新失败') {
    if (busy.value) return false
    busy.value = true
    try {
      await run()
      deps.chat.notifyGroupProfileUpdated(groupId.value)
      await load()
      if (success) deps.toast.success(success)
      return true
    } catch (error) {
      deps.toast.error(error?.message || failure)
      await load()
      return false
    } finally {
      busy.value = false
    }
  }

  const setMuteAll = (on) =>
    change(() => deps.chat.updateGroupProfile({ groupID: groupId.value, muteAllMembers: on }), on ? '已开启全员禁言' : '已关闭全员禁言')
  const setJoinOption = (value) =>
    value === joinOption.value
      ? Promise.resolve(false)
      : change(() => deps.chat.updateGroupProfile({ groupID: groupId.value, joinOption: value }), '加群方式已更新')
  const setInviteOption = (value) =>
    value === inviteOption.value
      ? Promise.resolve(false)
      : change(() => deps.chat.updateGroupProfile({ groupID: groupId.value, inviteOption: value }), '邀请选项已更新')
  const mute = (chosen, seconds) =>
    change(
      () => oneAfterAnother(chosen, (member) => deps.chat.muteGroupMember(groupId.value, member.userID, seconds)),
      `已禁言 ${muteDurationText(seconds)}`,
      '成员禁言失败',
    )
  const unmute = (member) => change(() => deps.chat.muteGroupMember(groupId.value, member.userID, 0), '已解除成员禁言', '解除成员禁言失败')
  const addAdmins = (chosen) =>
    change(() => oneAfterAnother(chosen, (member) => deps.chat.setGroupMemberRole(groupId.value, member.userID, 'Admin')), '管理员已更新', '添加管理员失败')
  const removeAdmin = (member) => change(() => deps.chat.setGroupMemberRole(groupId.value, member.userID, 'Member'), '已取消管理员', '取消管理员失败')

  return {
    groupId,
    profile,
    members,
    state,
    membersError,
    busy,
    manager,
    owner,
    canMuteAll,
    canJoinOption,
    canInviteOption,
    canAdmins,
    joinOption,
    inviteOption,
    type,
    plain,
    muted,
    mutable,
    admins,
    nameOf,
    remaining,
    load,
    setMuteAll,
    setJoinOption,
    setInviteOption,
    mute,
    unmute,
    addAdmins,
    removeAdmin,
  }
}
