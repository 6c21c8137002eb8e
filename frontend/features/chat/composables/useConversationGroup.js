/*
 * The open group's data beside its messages: profile, number, member and online counts,
 * the roles and mute times of the senders shown (for an admin's menu), the notice and its
 * dialog, and the name and name-card edits. `reset()` on every switch, `load()` for a
 * group; answers of an earlier conversation are dropped.
 */
import { computed, onScopeDispose, ref, shallowRef, watch } from 'vue'
import { toast } from '../../../app/ui/toast.js'
import { namedTipText, tipOperatorNames } from '../../../session/chat/tipOperators.js'
import { isManagerRole, isSystemMessage } from './messageMenu.js'

export const ONLINE_REFRESH_MS = 60_000
export const MEMBER_STATES_DELAY_MS = 200
export const NOTICE_MAX = 10000

/**
 * `props` holds { conversation, chat, repository }; `isGroup`, `groupId` and `messages`
 * are the pane's computed values for the open conversation.
 */
export function useConversationGroup(props, { isGroup, groupId, messages }) {
  const groupProfile = shallowRef(null)
  const groupNumber = ref(null)
  const memberTotal = ref(0)
  const onlineCount = ref(null)
  const memberStates = ref({})
  const closedNotices = new Set()
  const noticeClosed = ref(0)
  const noticeDialog = ref(null)
  let generation = 0

  const isAdmin = computed(() => isGroup.value && isManagerRole(groupProfile.value?.role))
  const notice = computed(() => {
    void noticeClosed.value
    const value = groupProfile.value?.notice ?? ''
    return value && !closedNotices.has(`${groupId.value}\n${value}`) ? value : ''
  })

  function reset() {
    generation += 1
    groupProfile.value = null
    groupNumber.value = null
    memberTotal.value = 0
    onlineCount.value = null
    memberStates.value = {}
  }

  async function load() {
    const mine = generation
    const group = groupId.value
    const [profile, infos] = await Promise.all([props.chat.getGroupProfile(group), props.chat.getGroupsInfo([group])])
    if (mine !== generation) return
    groupProfile.value = profile
    memberTotal.value = infos?.[0]?.memberCount || profile?.memberCount || props.conversation?.memberCount || 0
    refreshOnline()
    props.repository
      .groupNumber(group)
      .then((number) => mine === generation && (groupNumber.value = number))
      .catch(() => mine === generation && (groupNumber.value = ''))
  }

  async function refreshOnline() {
    const mine = generation
    const count = await props.chat.getGroupOnlineMemberCount(groupId.value)
    if (mine === generation) onlineCount.value = count
  }
  const onlineTimer = setInterval(() => isGroup.value && refreshOnline(), ONLINE_REFRESH_MS)

  // The group card again when the group list changes without this group, and with the
  // member counts when a tip of this group arrives.
  const onGroupList = (groups) => {
    if (isGroup.value && !(groups ?? []).some((group) => group.groupID === groupId.value)) reloadGroupCard()
  }
  const onGroupTip = (changedGroupId) => {
    if (isGroup.value && changedGroupId === groupId.value) load()
  }
  async function reloadGroupCard() {
    const group = groupId.value
    const profile = await props.chat.getGroupProfile(group)
    if (profile && group === groupId.value) groupProfile.value = profile
  }
  const stopGroupEvents = [
    props.chat.on?.('groupListUpdated', onGroupList),
    props.chat.on?.('groupTipChanged', onGroupTip),
    props.chat.on?.('groupProfileUpdated', onGroupTip),
  ]

  // The group profile again whenever the newest message is a system one.
  watch(
    () => messages.value.at(-1),
    (last, previous) => {
      if (isGroup.value && last && last !== previous && last.messageID !== previous?.messageID && isSystemMessage(last)) {
        props.chat.getGroupProfile(groupId.value).then((profile) => profile && (groupProfile.value = profile))
      }
    },
  )

  // Roles and mute times of the senders shown, for an admin's menu.
  let memberTimer = null
  watch([messages, isAdmin], () => {
    clearTimeout(memberTimer)
    if (!isAdmin.value || String(groupProfile.value?.groupType).toLowerCase() === 'private') return
    memberTimer = setTimeout(async () => {
      const me = props.chat.getLoginUserId?.() ?? ''
      const group = groupId.value
      const wanted = [...new Set(messages.value.map((message) => message.from))].filter(
        (user) => user && user !== me && !user.startsWith('@TIM#') && !memberStates.value[user],
      )
      if (!wanted.length) return
      const members = await props.chat.getGroupMemberProfiles(group, wanted)
      if (group !== groupId.value) return
      const next = { ...memberStates.value }
      for (const member of members) next[member.userID] = { role: member.role, muteTime: member.muteTime }
      memberStates.value = next
    }, MEMBER_STATES_DELAY_MS)
  })

  // Names of tip operators the tips only gave by chat id.
  const operatorNames = ref({})
  let tipNamesGroup = ''
  watch(
    messages,
    async () => {
      const group = groupId.value
      if (!isGroup.value || !group) return
      if (tipNamesGroup !== group) {
        tipNamesGroup = group
        operatorNames.value = {}
      }
      const wanted = [...new Set(messages.value.map((message) => message.tipOperatorId).filter(Boolean))].filter((user) => !(user in operatorNames.value))
      if (!wanted.length) return
      const names = await tipOperatorNames(props.chat, group, wanted, (user) => props.remarkOf?.(user))
      if (group !== groupId.value) return
      // An id left unnamed is kept, so it is not asked again for every new message.
      operatorNames.value = { ...operatorNames.value, ...names }
    },
    { immediate: true },
  )
  // The shown text of a tip, its operator's id replaced by the name once known.
  const tipText = (message) =>
    namedTipText(message.text || message.previewText, message.tipOperatorId, message.tipOperatorId && operatorNames.value[message.tipOperatorId])

  const setMemberMute = (userId, muteTime) => (memberStates.value = { ...memberStates.value, [userId]: { ...memberStates.value[userId], muteTime } })

  async function saveGroupName(name) {
    try {
      await props.chat.updateGroupProfile({ groupID: groupId.value, name })
      props.repository.syncGroupName(groupId.value, name).catch((error) => console.warn('[chat] group name sync failed', error))
      groupProfile.value = { ...groupProfile.value, name }
      toast.success('群名称已更新')
    } catch (error) {
      toast.error(error?.message || '群名称保存失败')
      throw error
    }
  }

  async function saveNameCard(value) {
    try {
      if (value) await props.chat.setGroupMemberNameCard(groupId.value, props.chat.getLoginUserId(), value)
      else await props.repository.clearNameCard(groupId.value)
      groupProfile.value = { ...groupProfile.value, selfNameCard: value }
      toast.success(value ? '群昵称已更新' : '已清空群昵称')
    } catch (error) {
      toast.error(error?.message || '群昵称保存失败')
      throw error
    }
  }

  async function openNotice() {
    const group = groupId.value
    let value = groupProfile.value?.notice ?? ''
    noticeDialog.value = { text: value.slice(0, NOTICE_MAX) }
    if (value.endsWith('…')) {
      const full = await props.repository.groupNotice(group).catch(() => '')
      if (group === groupId.value && full.startsWith(value.slice(0, -1))) noticeDialog.value = { text: full.slice(0, NOTICE_MAX) }
    }
  }
  function dismissNotice() {
    closedNotices.add(`${groupId.value}\n${groupProfile.value?.notice ?? ''}`)
    noticeClosed.value += 1
  }

  onScopeDispose(() => {
    for (const stop of stopGroupEvents) stop?.()
    clearInterval(onlineTimer)
    clearTimeout(memberTimer)
  })

  return {
    groupProfile,
    groupNumber,
    memberTotal,
    onlineCount,
    memberStates,
    isAdmin,
    notice,
    noticeDialog,
    reset,
    load,
    setMemberMute,
    tipText,
    saveGroupName,
    saveNameCard,
    openNotice,
    dismissNotice,
  }
}
