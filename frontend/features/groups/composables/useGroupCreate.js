// The create dialog's state: the mutual friends not blocked (searchable), up to 99 chosen
// members, the optional name (generated from the chosen when blank), face, and the
// public switch with its game. `deps`: { loadFriends, loadGames, repository, rememberKind, toast }.
import { computed, ref } from 'vue'
import { GROUP_NAME_MAX, generatedGroupName, initialOf } from '../groupRules.js'

export const CREATE_MEMBERS_MAX = 99

export const friendName = (friend) => friend.remark || friend.nickname || friend.username || friend.imUserId || friend.userId

export function useGroupCreate(deps) {
  const friends = ref([])
  const friendsState = ref('idle') // idle | loading | failed | ready
  const friendsError = ref('')
  const keyword = ref('')
  const chosen = ref([])
  const name = ref('')
  const face = ref(null) // { url, ossId }
  const isPublic = ref(false)
  const games = ref([])
  const gamesState = ref('idle')
  const gamesError = ref('')
  const gameId = ref('')
  const creating = ref(false)

  function reset() {
    keyword.value = ''
    chosen.value = []
    name.value = ''
    face.value = null
    isPublic.value = false
    gameId.value = ''
    creating.value = false
  }

  async function loadFriends() {
    friendsState.value = 'loading'
    try {
      friends.value = (await deps.loadFriends()).filter((friend) => !friend.blocked)
      friendsState.value = 'ready'
    } catch (error) {
      friendsError.value = error?.message || '加载互关好友失败'
      friendsState.value = 'failed'
    }
  }
  async function loadGames() {
    gamesState.value = 'loading'
    try {
      games.value = await deps.loadGames()
      gamesState.value = 'ready'
    } catch (error) {
      gamesError.value = error?.message || '加载游戏失败'
      gamesState.value = 'failed'
    }
  }

  const shown = computed(() => {
    const word = keyword.value.trim().toLowerCase()
    if (!word) return friends.value
    return friends.value.filter((friend) => friendName(friend).toLowerCase().includes(word) || String(friend.username).toLowerCase().includes(word))
  })
  const isChosen = (friend) => chosen.value.some((entry) => entry.userId === friend.userId)
  function toggle(friend) {
    if (isChosen(friend)) chosen.value = chosen.value.filter((entry) => entry.userId !== friend.userId)
    else if (chosen.value.length >= CREATE_MEMBERS_MAX) deps.toast.warning(`建群时最多选择 ${CREATE_MEMBERS_MAX} 人`)
    else chosen.value = [...chosen.value, friend]
  }
  const generated = computed(() => generatedGroupName(chosen.value.map(friendName)))
  const finalName = computed(() => [...name.value.trim()].slice(0, GROUP_NAME_MAX).join('') || generated.value)
  const canSubmit = computed(() => !creating.value && (name.value.trim() !== '' || chosen.value.length > 0))

  async function create() {
    if (!canSubmit.value) return null
    if (isPublic.value && !gameId.value) {
      deps.toast.warning('公开群请选择所属游戏')
      return null
    }
    creating.value = true
    try {
      const record = await deps.repository.create({
        groupName: finalName.value,
        memberUserIds: chosen.value.map((friend) => friend.userId),
        faceOssId: face.value?.ossId ?? '',
        isPublic: isPublic.value,
        gameId: gameId.value,
      })
      deps.rememberKind(record.imGroupId, record.groupType)
      deps.toast.success('群聊已创建')
      return record.imGroupId
    } catch (error) {
      deps.toast.error(error?.message || '创建群聊失败')
      return null
    } finally {
      creating.value = false
    }
  }

  return {
    friends,
    friendsState,
    friendsError,
    keyword,
    chosen,
    name,
    face,
    isPublic,
    games,
    gamesState,
    gamesError,
    gameId,
    creating,
    shown,
    generated,
    finalName,
    canSubmit,
    reset,
    loadFriends,
    loadGames,
    isChosen,
    toggle,
    create,
    initialOf,
  }
}
