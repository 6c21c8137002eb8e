/*
 * The emoji center's behaviour: three lists of packs (the store, the packs owned, the
 * packs in the chat panel), the selected pack's detail with its stickers revealed and
 * looked up in the desktop file cache at a pace, the pack actions (one at a time, each
 * reloading the lists) and the request to open a pack. Only the newest answer of a list
 * load or of a detail load is applied.
 */
import { computed, ref, shallowReactive, shallowRef } from 'vue'
import { UNKNOWN_OUTCOME_TEXT } from '../../../session/requestIds.js'
import { formatBeanCents } from '../../../shared/format/money.js'
import { createStickerResolver, createStickerReveal } from '../stickerPacing.js'

export const EmojiSection = Object.freeze({ store: 'store', mine: 'mine', panel: 'panel' })

export const EMOJI_SECTIONS = Object.freeze([
  { key: EmojiSection.store, title: '表情商店', hint: '浏览和购买新的表情包', count: (n) => `${n} 个可浏览` },
  { key: EmojiSection.mine, title: '我的表情包', hint: '查看已经拥有的表情包', count: (n) => `${n} 个已拥有` },
  { key: EmojiSection.panel, title: '我的面板', hint: '管理聊天输入面板展示顺序', count: (n) => `${n} 个已加入` },
])

export const EmojiCenterTexts = Object.freeze({
  loading: '正在加载表情数据...',
  loadFailed: '加载表情页面失败',
  empty: '当前没有可展示的表情包',
  detailLoading: '正在加载表情包详情...',
  detailFailed: '加载表情包详情失败',
  noSelection: '选择左侧表情包后，可在这里预览贴纸内容',
  untitled: '未命名表情包',
  stickerName: '贴纸',
  added: '已添加到聊天面板',
  removed: '已从聊天面板移除',
  failed: '操作失败',
})

export const priceText = (priceCents) => (priceCents > 0 ? formatBeanCents(priceCents) : '免费')

export const COVER_ASSET_PREFIX = 'pack-cover:'

// The card's action: { kind: 'remove' | 'add' | 'buy' | 'none', label }.
export function cardAction(pack, section) {
  if (section === EmojiSection.panel) return { kind: 'remove', label: '移除' }
  if (pack.addedToPanel) return { kind: 'none', label: '已添加' }
  if (pack.purchased) return { kind: 'add', label: '添加' }
  return { kind: 'buy', label: pack.priceCents > 0 ? '购买' : '免费' }
}

// The detail's action, same kinds.
export function detailAction(pack) {
  if (pack.addedToPanel) return { kind: 'remove', label: '从聊天表情移除' }
  if (pack.purchased) return { kind: 'add', label: '添加到聊天' }
  return { kind: 'buy', label: `${priceText(pack.priceCents)} 购买并添加` }
}

const errorText = (error, fallback) => String(error?.message ?? '').trim() || fallback
const coverRequest = (pack) => ({ assetId: `${COVER_ASSET_PREFIX}${pack.id}`, packId: pack.id, remoteUrl: pack.coverUrl, skipRemoteMetaLookup: true })
const stickerKey = (packId, sticker) => `${packId}:${sticker.id}`

/*
 * deps: repository (emojiStoreRepository), fileCache (desktopEmojiFileCache), notify
 * (toast), confirm({ title, message, confirmText, danger }) -> Promise<boolean>, and for
 * the tests schedule/cancel (timers).
 */
export function useEmojiCenter({ repository, fileCache, notify, confirm, schedule, cancel }) {
  const section = ref(EmojiSection.store)
  const lists = shallowRef({ store: [], mine: [], panel: [] })
  const loading = ref(false)
  const loadError = ref('')
  const loaded = ref(false)
  const selectedId = ref('')
  const detail = shallowRef({ loading: false, error: '', pack: null })
  const shownCount = ref(0)
  // Cached addresses: stickers by "<pack>:<sticker>" (a reactive map, so that a tile
  // reading its own key redraws alone), covers by pack id (preview and original).
  const stickerAddresses = shallowReactive(new Map())
  const coverPreviews = shallowRef({})
  const coverOriginals = shallowRef({})
  const acting = ref('')
  let listRequest = 0
  let detailRequest = 0
  let pendingOpen = ''

  const cacheSupported = () => fileCache?.isSupported?.() === true
  const timing = { ...(schedule ? { schedule } : {}), ...(cancel ? { cancel } : {}) }
  const reveal = createStickerReveal({ onCount: (n) => (shownCount.value = n), ...timing })
  const resolver = createStickerResolver({
    fileCache,
    onAddress: (key, address) => stickerAddresses.set(key, address),
    ...timing,
  })

  const packs = computed(() => lists.value[section.value] ?? [])
  const selectedPack = computed(() => packs.value.find((pack) => pack.id === selectedId.value) ?? findPack(selectedId.value))
  const stickers = computed(() => (detail.value.pack?.stickers ?? []).slice(0, shownCount.value))

  function findPack(id) {
    if (!id) return null
    for (const list of Object.values(lists.value)) {
      const found = list.find((pack) => pack.id === id)
      if (found) return found
    }
    return null
  }

  // Covers: the still preview for every card, the original for the selected pack.
  function resolveCover(pack, original) {
    if (!cacheSupported() || !pack.coverUrl) return
    const target = original ? coverOriginals : coverPreviews
    if (target.value[pack.id]) return
    Promise.resolve(fileCache.resolveStickerAsset({ ...coverRequest(pack), preferPreview: !original }))
      .then((address) => {
        if (address) target.value = { ...target.value, [pack.id]: address }
      })
      .catch(() => {})
  }

  function coverOf(pack, selected) {
    if (!cacheSupported()) return pack.coverUrl
    const originals = coverOriginals.value
    return (selected && originals[pack.id]) || coverPreviews.value[pack.id] || ''
  }

  // The tile's picture: the cached still, else (and while animated) the sticker itself.
  function stickerSrc(sticker, animated) {
    const packId = detail.value.pack?.id ?? ''
    if (animated || !cacheSupported()) return sticker.url
    return stickerAddresses.get(stickerKey(packId, sticker)) ?? sticker.url
  }

  // A cached address that no longer loads: the sticker's own address from then on.
  function dropStickerAddress(sticker) {
    stickerAddresses.delete(stickerKey(detail.value.pack?.id ?? '', sticker))
  }

  async function load({ force = false } = {}) {
    const request = ++listRequest
    loading.value = true
    loadError.value = ''
    if (force) repository.invalidateAll()
    try {
      const [store, mine, panel] = await Promise.all([repository.fetchStorePacks(), repository.fetchMyPacks(), repository.fetchMyPanelPacks()])
      if (request !== listRequest) return
      lists.value = { store, mine, panel }
      loaded.value = true
      for (const pack of [...store, ...mine, ...panel]) resolveCover(pack, false)
      applyPendingOpen()
      // The open detail shows the pack's new state (owned, in the panel).
      if (selectedId.value && !pendingOpen) refreshSelected()
    } catch (error) {
      if (request === listRequest) loadError.value = errorText(error, EmojiCenterTexts.loadFailed)
    } finally {
      if (request === listRequest) loading.value = false
    }
  }

  function refreshSelected() {
    const pack = findPack(selectedId.value)
    const shown = detail.value.pack
    if (pack && shown && shown.id === pack.id)
      detail.value = { ...detail.value, pack: { ...shown, purchased: pack.purchased, addedToPanel: pack.addedToPanel } }
  }

  function switchSection(next) {
    if (!EMOJI_SECTIONS.some((entry) => entry.key === next)) return
    section.value = next
  }

  async function select(packId) {
    const id = String(packId ?? '').trim()
    if (!id) return
    const request = ++detailRequest
    reveal.stop()
    resolver.cancel()
    selectedId.value = id
    shownCount.value = 0
    stickerAddresses.clear()
    const listed = findPack(id)
    if (listed) resolveCover(listed, true)
    detail.value = { loading: true, error: '', pack: null }
    try {
      const pack = await repository.fetchPackDetail(id)
      if (request !== detailRequest) return
      resolveCover(pack, true)
      detail.value = { loading: false, error: '', pack }
      const items = pack.stickers.map((sticker) => ({
        key: stickerKey(pack.id, sticker),
        request: { assetId: sticker.id, packId: pack.id, remoteUrl: sticker.url, hash: sticker.fileHash, assetType: sticker.assetType },
      }))
      // The first stickers are drawn from the cache when it has them.
      await resolver.run(items)
      if (request !== detailRequest) return
      reveal.start(pack.stickers.length)
    } catch (error) {
      if (request === detailRequest) detail.value = { loading: false, error: errorText(error, EmojiCenterTexts.detailFailed), pack: null }
    }
  }

  // A pack asked for from elsewhere (a sticker's "添加表情"): the store, that pack, once
  // the list is there.
  function openPack(packId) {
    const id = String(packId ?? '').trim()
    if (!id) return
    pendingOpen = id
    section.value = EmojiSection.store
    if (loaded.value && !loading.value) applyPendingOpen()
  }

  function applyPendingOpen() {
    if (!pendingOpen) return
    const id = pendingOpen
    pendingOpen = ''
    section.value = EmojiSection.store
    select(id)
  }

  async function act(pack, kind) {
    if (!pack?.id || acting.value || kind === 'none') return
    const title = pack.title || EmojiCenterTexts.untitled
    if (kind === 'remove') {
      const ok = await confirm({ title: '移除表情包', message: `仅从聊天表情面板移除「${title}」，不会删除购买记录。`, confirmText: '移除', danger: true })
      if (!ok) return
    } else if (kind === 'buy' && pack.priceCents > 0) {
      const ok = await confirm({
        title: '购买表情包',
        message: `确认以 ${priceText(pack.priceCents)} 购买「${title}」吗？购买后会自动加入聊天面板。`,
        confirmText: '确认购买',
      })
      if (!ok) return
    }
    // A confirmation may have let another action start meanwhile.
    if (acting.value) return
    acting.value = pack.id
    try {
      if (kind === 'remove') await repository.removePanelPack(pack.id)
      else if (kind === 'add') await repository.addPanelPack(pack.id)
      else await repository.purchasePack(pack.id)
      notify.success(kind === 'remove' ? EmojiCenterTexts.removed : EmojiCenterTexts.added)
    } catch (error) {
      // A purchase whose answer was lost may be paid: said so, and the lists below reload.
      if (error?.outcomeUnknown) notify.warning(UNKNOWN_OUTCOME_TEXT)
      else notify.error(errorText(error, EmojiCenterTexts.failed))
    } finally {
      acting.value = ''
    }
    await load()
  }

  function dispose() {
    listRequest++
    detailRequest++
    reveal.stop()
    resolver.cancel()
  }

  return {
    section,
    lists,
    packs,
    loading,
    loadError,
    loaded,
    selectedId,
    selectedPack,
    detail,
    stickers,
    shownCount,
    acting,
    coverOf,
    stickerSrc,
    dropStickerAddress,
    load,
    switchSection,
    select,
    openPack,
    act,
    dispose,
  }
}
