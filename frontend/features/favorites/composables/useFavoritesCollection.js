/*
 * The providers, posts or short videos a user keeps: pages of 20 loaded near the end
 * (only the newest load's answer applies), removal one at a time, and what a row shows.
 */
import { ref } from 'vue'
import { toast as defaultToast } from '../../../app/ui/toast.js'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'

export const COLLECTION_NEAR_END_PX = 200

export const COLLECTION_TEXTS = Object.freeze({
  master: {
    title: '大神收藏',
    subtitle: '在大神主页点「收藏」，这里能随时找到 TA；点开进入大神主页。',
    empty: '还没收藏大神',
    emptyHint: '在大神主页点「收藏」，这里就能随时找到 TA',
  },
  post: {
    title: '动态收藏',
    subtitle: '在动态详情点「收藏」，喜欢的内容都在这里。',
    empty: '还没收藏动态',
    emptyHint: '在动态详情点「收藏」，喜欢的内容会出现在这里',
  },
  clip: {
    title: '星秀收藏',
    subtitle: '在星秀里点爱心或双击视频收藏；点开回到星秀继续看。',
    empty: '还没收藏星秀',
    emptyHint: '去刷星秀',
  },
})

/**
 * sources: { page(pageNum, pageSize) -> {rows, total}, remove(row), key(row) } of the kind.
 */
export function useFavoritesCollection(source, { toast = defaultToast } = {}) {
  const list = usePagedList({ loadPage: source.page, rowKey: source.key, nearEndPx: COLLECTION_NEAR_END_PX })
  const removing = ref('')

  const reload = () => list.reload().catch(() => {})
  const loadMore = () => list.loadMore().catch(() => toast.error('加载更多失败'))

  async function remove(row) {
    if (removing.value) return
    const key = source.key(row)
    removing.value = key
    try {
      await source.remove(row)
      list.rows.value = list.rows.value.filter((entry) => source.key(entry) !== key)
      list.total.value = Math.max(0, list.total.value - 1)
      toast.success('已取消收藏')
    } catch (error) {
      toast.error(errorMessage(error, '取消收藏失败'))
    } finally {
      removing.value = ''
    }
  }

  function onScroll(event) {
    const element = event.target
    if (element.scrollHeight - element.scrollTop - element.clientHeight <= COLLECTION_NEAR_END_PX) loadMore()
  }

  return { ...list, removing, reload, loadMore, remove, onScroll }
}

// A provider row: the state chip, the lowest price above 0, the labels after the name.
export function providerCard(favorite, { statusOf, typeLabel, credentialOf, badgesOf }) {
  const provider = favorite.provider
  const gone = !favorite.available || !provider
  const prices = (provider?.packages ?? []).map((item) => item.priceCents).filter((cents) => Number.isFinite(cents) && cents > 0)
  const lowest = prices.length ? Math.min(...prices) : null
  const labels = gone ? [] : [credentialOf(provider)?.text, ...badgesOf(provider).map((badge) => badge.badgeName)].filter(Boolean)
  return {
    key: favorite.publicUserId || favorite.id,
    name: provider?.displayName || favorite.displayName || '大神',
    cover: provider?.coverUrl || provider?.avatarUrl || favorite.avatarUrl,
    state: gone ? '已下架' : statusOf(provider).label,
    gone,
    reason: gone ? favorite.unavailableReason || '' : '',
    types: provider
      ? provider.packages
          .map((item) => item.serviceType)
          .filter((type, index, all) => type && all.indexOf(type) === index)
          .map(typeLabel)
      : [],
    lowestCents: lowest,
    labels,
  }
}

// A post row: the first medium's cover (a video needs its own), else the text.
export function postCard(moment, timeText = () => '') {
  const first = moment.media[0]
  const cover = first ? (first.kind === 'video' ? first.coverUrl : first.coverUrl || first.url) : ''
  const images = moment.media.filter((item) => item.kind !== 'video').length
  return {
    key: moment.id,
    cover,
    coverText: moment.content || '动态',
    video: first?.kind === 'video',
    imageCount: images > 1 ? images : 0,
    title: cover ? moment.content || '分享了动态' : moment.userName,
    byline: cover ? moment.userName : timeText(moment.createTime),
    likes: moment.likeCount,
    comments: moment.commentCount,
  }
}
