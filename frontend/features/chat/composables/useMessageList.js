/*
 * The message list's behaviour: older pages when scrolled to the top with the reading
 * position kept, staying at the end while stuck to it, the new-message prompt, jumps to a
 * message, and the message and avatar menus. `attach()` once the elements are in the
 * page; the observers and frames end with the caller's scope.
 */
import { computed, nextTick, onScopeDispose, ref, watch } from 'vue'
import { canOpenMessageMenu, menuHeight, menuPosition, messageMenuSections } from './messageMenu.js'
import { FOCUS_ATTEMPTS } from './messageJumps.js'
import {
  FOCUS_TOLERANCE_PX,
  SIDEBAR_STICK_PX,
  arrivalAction,
  distanceToEnd,
  focusScrollTop,
  frameWait,
  isStuck,
  restoredScrollTop,
  shouldLoadOlder,
} from './messageScroll.js'
import { useMessageKeys } from './useMessageKeys.js'
import { useMessageRows } from './useMessageRows.js'

export function useMessageList(props, emit) {
  const host = ref(null)
  const viewport = ref(null)
  const content = ref(null)
  const stuck = ref(true)
  const pendingNew = ref(0)
  const menu = ref(null)
  let initialPending = false
  let resizeObserver = null
  let disposed = false

  // Arrived rows drawn a few a frame: the list stays at its end while it follows it. Once the
  // content's resize observer reports, it does that after the frame's layout; reading the
  // height here, between the frame's changes, would lay the list out once more.
  let resizeReported = false
  const rows = useMessageRows({ viewport, isDisposed: () => disposed, arrivalsDrawn: () => stuck.value && !resizeReported && scrollToEnd() })

  const conversationKind = computed(() => props.conversation?.kind ?? 'c2c')
  const title = computed(() => props.conversation?.title || '对方')
  const officialIds = computed(() => new Set(props.officialUserIds))
  const showReturn = computed(() => !stuck.value || props.searchJumpActive)
  // What arrived below the rows shown, and what the cache held back while the user read up.
  const waitingNew = computed(() => pendingNew.value + (props.unseen ?? 0))

  const metrics = () => {
    const el = viewport.value
    return el ? { scrollTop: el.scrollTop, scrollHeight: el.scrollHeight, clientHeight: el.clientHeight } : null
  }

  // Stuck to its end, the list leaves it only when the viewport moves up from where the last
  // scroll left it (the user's wheel, keys or scroll bar) with nothing cut above: rows drawn
  // below since then, read by a scroll event that comes late on a busy page, keep it
  // following. A smooth scroll to the end passes through places far from it: while it moves
  // on towards the end the list stays stuck; a step back up is the user's and ends it,
  // unless the content shrank under it (the cache cut the rows above the window).
  let following = false // a smooth scroll to the end is under way
  let last = { top: 0, height: 0 } // where the last scroll (an event or the list's own) left the viewport

  function scrollToEnd(behavior = 'auto') {
    const el = viewport.value
    if (!el) return
    const smooth = behavior === 'smooth' && typeof el.scrollTo === 'function'
    if (smooth) el.scrollTo({ top: el.scrollHeight, behavior })
    else el.scrollTop = el.scrollHeight
    following = smooth
    last = { top: el.scrollTop, height: el.scrollHeight }
    stuck.value = true
    pendingNew.value = 0
  }

  function onScroll() {
    const m = metrics()
    if (!m) return
    // A menu opened from the keyboard stays while the list moves under it.
    if (!menu.value?.fromKeyboard) menu.value = null
    const steppedUp = m.scrollTop < last.top && m.scrollHeight >= last.height
    last = { top: m.scrollTop, height: m.scrollHeight }
    if (following && (steppedUp || distanceToEnd(m) < 1)) following = false
    stuck.value = following || isStuck(m) || (stuck.value && !steppedUp)
    if (stuck.value) pendingNew.value = 0
    loadOlderIfDue(m)
  }

  function loadOlderIfDue(m = metrics()) {
    if (!m) return
    const wanted = shouldLoadOlder({
      scrollTop: m.scrollTop,
      loading: props.loading,
      loadingOlder: props.loadingOlder,
      olderFailed: props.olderFailed,
      finished: props.finished,
      // Rows still to be drawn: the list is not at its top yet, or stands there only for a few frames.
      pending: props.pending || rows.hasStaged(),
    })
    if (wanted && props.messages.length) emit('load-more-messages')
  }

  // A top reached while a page was on its way or rows were still being drawn asked for
  // nothing; a reader still standing there once the list is idle gets the next page
  // without having to scroll away and back.
  watch(
    () => props.loading || props.loadingOlder || props.pending || rows.staged.value.size > 0,
    (busy) => {
      if (!busy && !stuck.value) nextTick(() => loadOlderIfDue())
    },
  )

  // Once the messages are there: to the end, again after a frame, then once more after
  // two frames or 90 ms unless a jump is under way.
  async function initialScroll() {
    initialPending = true
    const mine = props.conversation?.id
    for (let retry = 0; retry < 12 && !viewport.value; retry++) await frameWait()
    if (disposed || mine !== props.conversation?.id) return
    if (!props.messages.length) return
    scrollToEnd()
    await frameWait()
    scrollToEnd()
    initialPending = false
    await Promise.race([new Promise((resolve) => setTimeout(resolve, 90)), frameWait().then(frameWait)])
    if (!disposed && mine === props.conversation?.id && !props.jumping) scrollToEnd()
  }

  const closeMenu = () => (menu.value = null)

  // The reader stays where the content is: the list no longer follows its end (it does again
  // once the user scrolls back down to it).
  function holdReadingPosition() {
    following = false
    stuck.value = false
  }

  // The cache keeps the open conversation's window only while its end shows.
  watch(stuck, (atEnd) => props.onAtEnd?.(atEnd), { flush: 'sync' })

  watch(
    () => props.conversation?.id,
    () => {
      stuck.value = true
      following = false
      pendingNew.value = 0
      menu.value = null
      rows.reset()
      initialScroll()
    },
    { immediate: true },
  )

  // Taken before the DOM changes: the heights that the reading position is kept from. A list
  // stuck to its end needs none for arrivals, and a burst's rows drawn earlier in the frame
  // would be laid out just to read them.
  let before = null
  watch(
    () => props.messages,
    (next, previous = []) => {
      const oldFirst = previous[0]?.messageID
      const firstAt = oldFirst ? next.findIndex((message) => message.messageID === oldFirst) : -1
      const at = !initialPending && !props.jumping ? firstAt : -1
      const m = viewport.value && (!stuck.value || firstAt > 0 ? metrics() : {})
      before = m ? { ...m, previous, next } : null
      if (at > 0) rows.stagePrepended(next.slice(0, at).map((message) => message.messageID))
      if (!initialPending && !props.jumping) rows.stageArrived(arrivedIds(previous, next), () => new Set(next.map((message) => message.messageID)))
      nextTick(afterMessagesChanged)
    },
    { flush: 'pre' },
  )

  // The ids after the previous last message, when the list's last message is new.
  function arrivedIds(previous, next) {
    const lastBefore = previous.at(-1)?.messageID
    const last = next.at(-1)?.messageID
    if (!lastBefore || !last || last === lastBefore) return []
    const at = next.findIndex((message) => message.messageID === lastBefore)
    if (at >= 0) return next.slice(at + 1).map((message) => message.messageID)
    const before = new Set(previous.map((message) => message.messageID))
    return before.has(last) ? [] : next.filter((message) => !before.has(message.messageID)).map((message) => message.messageID)
  }

  function afterMessagesChanged() {
    const snapshot = before
    before = null
    if (!snapshot || !viewport.value) return
    const { previous, next } = snapshot
    if (initialPending) return initialScroll()
    const oldFirst = previous[0]?.messageID
    const prepended = oldFirst && next[0]?.messageID !== oldFirst && next.some((message) => message.messageID === oldFirst)
    if (prepended) {
      viewport.value.scrollTop = restoredScrollTop({ oldHeight: snapshot.scrollHeight, oldTop: snapshot.scrollTop, newHeight: viewport.value.scrollHeight })
    }
    const action = arrivalAction({
      previous,
      next,
      loadingOlder: props.loadingOlder,
      jumping: props.jumping,
      stuck: stuck.value,
      distance: snapshot.scrollHeight === undefined ? Infinity : distanceToEnd(snapshot),
    })
    if (action.kind === 'scroll') scrollToEnd('smooth')
    else if (action.kind === 'prompt') pendingNew.value += action.added
  }

  watch(
    () => props.sidebarOpen,
    () => {
      const m = metrics()
      if (m && (stuck.value || distanceToEnd(m) <= SIDEBAR_STICK_PX)) nextTick(() => scrollToEnd())
    },
  )

  function returnLatest() {
    emit('return-latest')
    scrollToEnd('smooth')
  }

  // Finds the row (up to 24 frame waits) and puts it in the middle; corrects up to 3 times.
  async function focusMessage(messageId, attempts = FOCUS_ATTEMPTS) {
    following = false
    await rows.drawAllStaged()
    const find = () => viewport.value?.querySelector(`[data-message-id="${CSS.escape(messageId)}"]`)
    for (let attempt = 0; attempt < attempts; attempt++) {
      if (find()) {
        for (let pass = 0; pass < 4; pass++) {
          // Found anew each pass: a far row's placeholder gives way to the row once it is near.
          const el = find()
          if (!el) break
          const view = viewport.value.getBoundingClientRect()
          const box = el.getBoundingClientRect()
          const elementTop = box.top - view.top + viewport.value.scrollTop
          const target = focusScrollTop({ elementTop, elementHeight: box.height, viewportHeight: view.height })
          if (Math.abs(viewport.value.scrollTop - target) < FOCUS_TOLERANCE_PX) break
          viewport.value.scrollTop = target
          await frameWait()
        }
        stuck.value = isStuck(metrics())
        return true
      }
      await frameWait()
    }
    return false
  }

  // ---- menus ----

  function placeMenu(point, sections) {
    const rect = host.value?.getBoundingClientRect() ?? { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight }
    const { left, top } = menuPosition(point, menuHeight(sections), rect)
    return { left: `${left}px`, top: `${top}px` }
  }

  // `opener`: the row whose menu key opened it.
  function openMessageMenu({ message, clientX, clientY, opener = null }) {
    if (!canOpenMessageMenu(message)) return
    // Judged at opening: the revoke item goes once its two minutes are over.
    const sections = messageMenuSections(message, { ...props.menuContext, now: Date.now() })
    if (!sections.length) return
    menu.value = { kind: 'message', message, sections, style: placeMenu({ clientX, clientY }, sections), fromKeyboard: opener !== null }
  }

  // `opener`: the avatar whose menu key opened it.
  function openAvatarMenu({ userId, label, clientX, clientY, opener = null }) {
    const items = []
    if (props.canMention) items.push({ id: 'mentionUser', label: '@TA', icon: 'at-sign', enabled: true, danger: false })
    if (props.canOpenProfile) items.push({ id: 'viewProfile', label: '查看资料', icon: 'user', enabled: true, danger: false })
    if (!items.length) return
    const sections = [{ key: 'avatar', items }]
    menu.value = { kind: 'avatar', userId, label, sections, style: placeMenu({ clientX, clientY }, sections), fromKeyboard: opener !== null }
  }

  function onMenuAction(id) {
    const current = menu.value
    menu.value = null
    if (!current) return
    if (current.kind === 'message') return emit('message-menu-action', { action: id, message: current.message, conversationKind: conversationKind.value })
    if (id === 'mentionUser') emit('mention-user', { userId: current.userId, label: current.label })
    else if (id === 'viewProfile') emit('open-profile', { userId: current.userId, anchorEl: null, preferredPlacement: 'right' })
  }

  watch(() => props.conversation?.id, closeMenu)

  const keys = useMessageKeys({
    messages: () => props.messages,
    content,
    openMenu: openMessageMenu,
    reveal: (id) => focusMessage(id, FOCUS_ATTEMPTS),
  })

  // ---- in the page ----

  function attach() {
    rows.observe()
    if (typeof ResizeObserver === 'function') {
      resizeObserver = new ResizeObserver(() => {
        resizeReported = true
        if (initialPending) initialScroll()
        else if (stuck.value) scrollToEnd()
      })
      resizeObserver.observe(viewport.value)
      if (content.value) resizeObserver.observe(content.value)
    }
    window.addEventListener('resize', closeMenu)
  }

  onScopeDispose(() => {
    disposed = true
    rows.dispose()
    resizeObserver?.disconnect()
    window.removeEventListener('resize', closeMenu)
  })

  return {
    host,
    viewport,
    content,
    atEnd: computed(() => stuck.value),
    pendingNew: waitingNew,
    menu,
    farIds: rows.farIds,
    rowHeights: rows.rowHeights,
    staged: rows.staged,
    slotMemo: rows.slotMemo,
    vObservedRow: rows.vObservedRow,
    conversationKind,
    title,
    officialIds,
    showReturn,
    onScroll,
    returnLatest,
    focusMessage,
    scrollToEnd,
    holdReadingPosition,
    openMessageMenu,
    openAvatarMenu,
    onMenuAction,
    closeMenu,
    attach,
    tabStopId: keys.tabStopId,
    onRowFocusIn: keys.onFocusIn,
    onRowKeydown: keys.onKeydown,
  }
}
