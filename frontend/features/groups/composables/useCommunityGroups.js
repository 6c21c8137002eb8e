// The public group directory: games with their counts, and pages of 20 groups of the
// chosen game; only the newest answer counts, and a quiet reload keeps what is shown when
// it fails. `deps`: { repository, toast }.
import { computed, ref, shallowRef } from 'vue'
import { usePagedList } from '../../../shared/composables/usePagedList.js'

export const COMMUNITY_PAGE = 20

export function useCommunityGroups(deps) {
  const games = shallowRef([])
  const gameId = ref('')
  const openGroup = shallowRef(null)
  // A short page goes on while the total says groups are missing.
  const paged = usePagedList({
    loadPage: (pageNum, pageSize) => deps.repository.communityList({ pageNum, pageSize, gameId: gameId.value }),
    pageSize: COMMUNITY_PAGE,
    rowKey: (group) => group.imGroupId,
    shortPageEnds: false,
  })
  const { rows: groups, total, loadingMore } = paged
  const loading = computed(() => paged.loading.value && !loadingMore.value)
  const error = computed(() => (paged.error.value ? paged.error.value.message || '社区群聊加载失败' : ''))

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

  // A failure shows through `error`.
  async function loadFirst(options) {
    if (!(await paged.reload(options).catch(() => false))) return
    if (openGroup.value && !groups.value.some((group) => group.imGroupId === openGroup.value.imGroupId)) openGroup.value = null
  }

  async function loadMore() {
    try {
      await paged.loadMore()
    } catch (failure) {
      deps.toast.error(failure?.message || '加载更多社区群聊失败')
    }
  }

  function chooseGame(id) {
    if (id === gameId.value) return
    gameId.value = id
    paged.reset()
    loadFirst()
  }

  const refresh = ({ quiet = false } = {}) => Promise.all([loadGames(), loadFirst({ quiet })])
  const toggleOpen = (group) => (openGroup.value = openGroup.value?.imGroupId === group.imGroupId ? null : group)

  return { games, gameId, groups, total, loading, loadingMore, error, openGroup, loadGames, loadFirst, loadMore, chooseGame, refresh, toggleOpen }
}
