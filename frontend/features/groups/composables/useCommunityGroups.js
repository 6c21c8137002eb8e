// The public group directory: games with their counts, and pages of 20 groups of the
// chosen game. Each first-page load gets a new number and only the newest answer counts;
// a quiet reload keeps what is shown when it fails. `deps`: { repository, toast }.
import { ref, shallowRef } from 'vue'

export const COMMUNITY_PAGE = 20

export function useCommunityGroups(deps) {
  const games = shallowRef([])
  const gameId = ref('')
  const groups = shallowRef([])
  const total = ref(0)
  const page = ref(0)
  const loading = ref(false)
  const loadingMore = ref(false)
  const error = ref('')
  const openGroup = shallowRef(null)
  let generation = 0

  async function loadGames() {
    try {
      games.value = await deps.repository.communityGames()
      if (gameId.value && !games.value.some((game) => game.gameId === gameId.value)) {
        gameId.value = ''
        await loadFirst()
      }
    } catch {
      // a failed games load is ignored
    }
  }

  async function loadFirst({ quiet = false } = {}) {
    const mine = ++generation
    if (!quiet) loading.value = true
    error.value = ''
    try {
      const answer = await deps.repository.communityList({ pageNum: 1, pageSize: COMMUNITY_PAGE, gameId: gameId.value })
      if (mine !== generation) return
      groups.value = answer.rows
      total.value = answer.total
      page.value = 1
      if (openGroup.value && !answer.rows.some((group) => group.imGroupId === openGroup.value.imGroupId)) openGroup.value = null
    } catch (failure) {
      if (mine !== generation) return
      if (!(quiet && groups.value.length)) error.value = failure?.message || '社区群聊加载失败'
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  async function loadMore() {
    if (loading.value || loadingMore.value || groups.value.length >= total.value) return
    const mine = generation
    loadingMore.value = true
    try {
      const answer = await deps.repository.communityList({ pageNum: page.value + 1, pageSize: COMMUNITY_PAGE, gameId: gameId.value })
      if (mine !== generation) return
      const known = new Set(groups.value.map((group) => group.imGroupId))
      groups.value = [...groups.value, ...answer.rows.filter((group) => !known.has(group.imGroupId))]
      total.value = answer.total
      page.value += 1
    } catch (failure) {
      if (mine === generation) deps.toast.error(failure?.message || '加载更多社区群聊失败')
    } finally {
      loadingMore.value = false
    }
  }

  function chooseGame(id) {
    if (id === gameId.value) return
    gameId.value = id
    groups.value = []
    total.value = 0
    loadFirst()
  }

  const refresh = ({ quiet = false } = {}) => Promise.all([loadGames(), loadFirst({ quiet })])
  const toggleOpen = (group) => (openGroup.value = openGroup.value?.imGroupId === group.imGroupId ? null : group)

  return { games, gameId, groups, total, loading, loadingMore, error, openGroup, loadGames, loadFirst, loadMore, chooseGame, refresh, toggleOpen }
}
