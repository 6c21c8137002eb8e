/*
 * The provider profile's state: the provider with the game catalogue, then the first
 * reviews and posts (3 each, then pages of 12 once "查看全部" is chosen) and the order
 * policy; the package filters; the favourite, optimistic and put back on failure; and the
 * refusals for oneself.
 */
import { computed, ref, shallowRef, watch } from 'vue'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import {
  STAT_COUNT_MS,
  STAT_DELAY_MS,
  groupPackages,
  initialTab,
  packageGames,
  packagesOfTab,
  profileStats,
  profileTabs,
  zoneChoices,
} from '../providerProfileRules.js'
import { useTimeline } from './motion.js'

export const PREVIEW_COUNT = 3
export const FULL_PAGE_SIZE = 12
export const DEFAULT_ACCEPT_TIMEOUT_HOURS = 24

export const ProfileTexts = Object.freeze({
  loadFailed: '大神资料暂时不可用',
  favoriteSelf: '不能收藏自己',
  favorited: '已收藏',
  unfavorited: '已取消收藏',
  favoriteFailed: '收藏大神失败',
  unfavoriteFailed: '取消收藏大神失败',
  chatSelf: '不能与自己发起会话',
  noChatId: '暂时无法发起会话',
  noProfile: '暂时无法查看资料',
  reportSelf: '不能举报自己',
  noShareId: '该大神缺少对外账号，无法分享',
})

// A paged list that shows its first PREVIEW_COUNT rows until `expand` switches it to full pages.
function useExpandableList(load, rowKey) {
  const expanded = ref(false)
  const list = usePagedList({ loadPage: (pageNum, pageSize) => load(pageNum, pageSize), pageSize: PREVIEW_COUNT, rowKey })
  const full = usePagedList({ loadPage: (pageNum, pageSize) => load(pageNum, pageSize), pageSize: FULL_PAGE_SIZE, rowKey })
  const active = computed(() => (expanded.value ? full : list))
  return {
    expanded,
    rows: computed(() => active.value.rows.value),
    total: computed(() => list.total.value || full.total.value),
    loading: computed(() => active.value.loading.value),
    finished: computed(() => active.value.finished.value),
    error: computed(() => active.value.error.value?.message ?? ''),
    reload: () => list.reload().catch(() => false),
    expand() {
      expanded.value = true
      return full.reload().catch(() => false)
    },
    more: () => full.loadMore().catch(() => false),
  }
}

export function useProviderProfile({ publicUserId, repository, catalog, community, isSelf, notify, reducedMotion }) {
  const provider = shallowRef(null)
  const games = shallowRef([])
  const policy = ref({ acceptTimeoutHours: DEFAULT_ACCEPT_TIMEOUT_HOURS })
  const loading = ref(false)
  const error = ref('')
  const favoriteBusy = ref(false)
  const tab = ref('reviews')
  const gameId = ref('')
  const zoneId = ref('')
  const groupId = ref('')
  const stats = useTimeline({ durationMs: STAT_COUNT_MS, delayMs: STAT_DELAY_MS, ...(reducedMotion ? { reducedMotion } : {}) })

  const reviews = useExpandableList(
    (pageNum, pageSize) => repository.publicReviews(publicUserId(), pageNum, pageSize),
    (row) => row.id ?? `${row.reviewTime}|${row.reviewerName}|${row.content}`,
  )
  const posts = useExpandableList(
    (pageNum, pageSize) => community.searchByPublicUserId(publicUserId(), pageNum, pageSize),
    (row) => row.id ?? row.momentId,
  )

  const self = computed(() => Boolean(provider.value) && isSelf(provider.value))

  async function load() {
    const id = publicUserId()
    loading.value = true
    error.value = ''
    try {
      const [record, catalogue] = await Promise.all([repository.publicProvider(id), catalog.fetchEnabled().catch(() => [])])
      if (id !== publicUserId()) return
      provider.value = record
      games.value = Array.isArray(catalogue) ? catalogue : []
      tab.value = initialTab(record.packages)
      stats.start()
    } catch (failure) {
      if (id === publicUserId()) error.value = failure?.message || ProfileTexts.loadFailed
      return
    } finally {
      if (id === publicUserId()) loading.value = false
    }
    reviews.reload()
    posts.reload()
    repository
      .orderPolicy()
      .then((answer) => (policy.value = answer))
      .catch(() => {})
  }

  const figures = computed(() => {
    const p = stats.elapsed.value <= STAT_DELAY_MS ? 0 : (stats.elapsed.value - STAT_DELAY_MS) / STAT_COUNT_MS
    return profileStats(provider.value, 1 - (1 - Math.min(1, p)) ** 3)
  })
  const tabs = computed(() => profileTabs(provider.value?.packages))
  const tabPackages = computed(() => packagesOfTab(provider.value?.packages, tab.value))
  const tabGames = computed(() => packageGames(tabPackages.value, games.value))
  const selectedGame = computed(() => games.value.find((game) => game.id === gameId.value) ?? null)
  const gamePackages = computed(() => tabPackages.value.filter((pkg) => pkg.gameId === gameId.value))
  const zones = computed(() => zoneChoices(gamePackages.value, selectedGame.value))
  const shownPackages = computed(() => gamePackages.value.filter((pkg) => !zoneId.value || pkg.zoneIds?.includes(zoneId.value)))
  const groups = computed(() => groupPackages(shownPackages.value))
  const shownGroup = computed(() => groups.value.find((group) => group.id === groupId.value) ?? groups.value[0] ?? null)

  // A tab's first game is chosen; a game change clears the zone.
  watch(tabGames, (list) => {
    if (!list.some((game) => game.id === gameId.value)) gameId.value = list[0]?.id ?? ''
  })
  watch(gameId, () => (zoneId.value = ''))
  watch(groups, (list) => {
    if (!list.some((group) => group.id === groupId.value)) groupId.value = list[0]?.id ?? ''
  })

  // The order target of a package, with the zone only when the package is of the chosen game.
  function orderTarget(pkg) {
    const target = { kind: 'providerOrder', publicUserId: provider.value.publicUserId }
    if (!pkg) return target
    target.packageTemplateId = pkg.packageTemplateId
    target.package = pkg
    if (zoneId.value && pkg.gameId === gameId.value) target.zoneId = zoneId.value
    return target
  }

  async function toggleFavorite() {
    const record = provider.value
    if (!record || favoriteBusy.value) return
    if (self.value) {
      notify.warning(ProfileTexts.favoriteSelf)
      return
    }
    const next = !record.favorited
    provider.value = { ...record, favorited: next }
    favoriteBusy.value = true
    try {
      await repository.setFavorite(record.publicUserId, next)
      notify.success(next ? ProfileTexts.favorited : ProfileTexts.unfavorited)
    } catch (failure) {
      if (provider.value?.publicUserId === record.publicUserId) provider.value = { ...provider.value, favorited: !next }
      notify.error(failure?.message || (next ? ProfileTexts.favoriteFailed : ProfileTexts.unfavoriteFailed))
    } finally {
      favoriteBusy.value = false
    }
  }

  // The chat id to talk to, or null after saying why not.
  function chatTarget() {
    if (self.value) return (notify.warning(ProfileTexts.chatSelf), null)
    const id = provider.value?.imUserId
    if (!id) return (notify.warning(ProfileTexts.noChatId), null)
    return id
  }

  // The chat id whose profile card "主页" opens, or null after saying why not.
  function profileTarget() {
    const id = provider.value?.imUserId
    if (!id) return (notify.warning(ProfileTexts.noProfile), null)
    return id
  }

  return {
    provider,
    games,
    policy,
    loading,
    error,
    self,
    favoriteBusy,
    figures,
    tab,
    tabs,
    tabGames,
    gameId,
    zoneId,
    zones,
    groupId,
    groups,
    shownGroup,
    reviews,
    posts,
    load,
    orderTarget,
    toggleFavorite,
    chatTarget,
    profileTarget,
  }
}
