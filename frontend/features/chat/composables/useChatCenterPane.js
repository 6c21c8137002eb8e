/*
 * The conversation view's behaviour: it shows the open conversation's cache, loads its
 * pages, marks it read, runs the jumps (reply target, search hit, "@" reminder, first
 * unread) and the message actions with their confirm and mute dialogs (forwarding is the
 * workspace's). The group's
 * data comes from useConversationGroup.
 */
import { computed, onScopeDispose, ref, shallowRef, watch } from 'vue'
import { FORWARD_MESSAGES_EVENT, REPORT_DIALOG_OPEN_EVENT, raisePageEvent } from '../../../app/events.js'
import { followLockState, storedLockState } from '../../../app/lockRule.js'
import { toast } from '../../../app/ui/toast.js'
import { ELEMENT_TYPES as E } from '../../../session/chat/records/messageRecord.js'
import { openConversationInFront } from '../../../session/openConversation.js'
import { readReceiptContext } from '../../../session/readStatus.js'
import { forgetDeliveredGiftCard } from '../../gifts/index.js'
import { forbiddenWordList } from '../stores/forbiddenWordList.js'
import { createMessageActions } from './messageActions.js'
import {
  LOCATE_FAILURES,
  HIGHLIGHT_MS,
  createLocateGuard,
  firstUnreadTarget,
  locateInCache,
  pickAtReminder,
  sequenceOf,
  showsFirstUnreadButton,
} from './messageJumps.js'
import { isDismissalNotice, isSystemMessage } from './messageMenu.js'
import { revokedTexts } from './revokedTexts.js'
import { useConversationGroup } from './useConversationGroup.js'

/**
 * `props` are the pane's (conversation, cache, chat, repository, the opened unread count
 * and "@" reminders, flags); `list` and `composer` are the child components' refs.
 */
export function useChatCenterPane(props, emit, { list, composer, inFront = openConversationInFront }) {
  const loading = ref(false)
  const loadingOlder = ref(false)
  const olderFailed = ref(false)
  const replyTarget = shallowRef(null)
  const editTarget = shallowRef(null)
  const highlightedId = ref('')
  const jumping = ref(false)
  const searchJumpActive = ref(false)
  const unreadDividerId = ref('')
  const firstUnread = ref(null)
  const atInfoList = ref([])
  const confirming = ref(null)
  const sidebarOpen = ref(false)
  const receiptsOf = shallowRef(null) // the message whose readers the dialog lists
  const muting = ref(null) // {name, resolve}

  const id = computed(() => props.conversation?.id ?? '')
  const isGroup = computed(() => props.conversation?.kind === 'group')
  const groupId = computed(() => (isGroup.value ? props.conversation.groupId || id.value.replace(/^GROUP/, '') : ''))
  const record = computed(() => props.cache.read(id.value))
  const messages = computed(() => record.value.messages)
  const official = computed(() => !isGroup.value && props.officialUserIds.includes(props.conversation?.userId))
  const officialStaff = computed(() => !isGroup.value && props.officialStaffIds.includes(props.conversation?.userId))
  const dismissed = computed(() => messages.value.some(isDismissalNotice))
  const atReminder = computed(() => pickAtReminder(atInfoList.value))
  const forbiddenTip = computed(() => forbiddenWordList.tip.value)

  const group = useConversationGroup(props, { isGroup, groupId, messages })
  const menuContext = computed(() => ({
    isGroupAdmin: group.isAdmin.value,
    memberStates: group.memberStates.value,
    translationAvailable: props.canTranslateMessages,
    voiceToTextAvailable: props.canVoiceToText,
  }))

  // ---- opening and paging ----

  const locate = createLocateGuard()
  let openGeneration = 0

  watch(
    id,
    (next) => {
      openGeneration += 1
      props.cache.setOpen(next)
      replyTarget.value = null
      editTarget.value = null
      receiptsOf.value = null
      locate.cancel()
      jumping.value = false
      searchJumpActive.value = false
      highlightedId.value = ''
      unreadDividerId.value = ''
      // A first page still loading belongs to the conversation left; its answer is dropped.
      loading.value = false
      olderFailed.value = false
      loadingOlder.value = false
      group.reset()
      sidebarOpen.value = next.startsWith('GROUP')
      firstUnread.value = showsFirstUnreadButton(props.openedUnread) ? { count: props.openedUnread, running: false } : null
      atInfoList.value = isGroup.value ? [...props.openedAtInfoList] : []
      if (!next) return
      forbiddenWordList.refresh()
      revokedTexts.load()
      if (!props.cache.isSynced(next)) loadFirst()
      else afterLoad()
      if (isGroup.value) group.load()
    },
    { immediate: true },
  )

  async function loadFirst() {
    const mine = openGeneration
    const conversationId = id.value
    loading.value = true
    const result = await props.cache.loadFirstPage(conversationId)
    if (mine !== openGeneration) return
    loading.value = false
    if (!result.ok && !messages.value.length) olderFailed.value = true
    if (result.ok) afterLoad()
  }

  // Read, unless the lock screen hides it: the peer would see as read what nobody saw.
  function afterLoad() {
    const conversationId = id.value
    if (!conversationId || storedLockState()) return
    props.chat.markConversationAsRead(conversationId)
    props.chat.scheduleSendReadReceipts?.(
      readReceiptContext({ conversationId, loginUserId: props.chat.getLoginUserId?.() ?? '', records: () => props.cache.read(conversationId).messages }),
      120,
    )
  }

  async function loadOlder() {
    const conversationId = id.value
    if (!conversationId) return
    if (!record.value.initialized || !record.value.sdkSynced) return loadFirst()
    if (loadingOlder.value) return
    olderFailed.value = false
    loadingOlder.value = true
    const result = await props.cache.loadOlder(conversationId)
    if (conversationId !== id.value) return
    loadingOlder.value = false
    olderFailed.value = !result.ok
    if (result.ok) afterLoad()
  }

  // New messages of the open conversation while the user sees it: read at once. What
  // arrives meanwhile is read by the list once the conversation shows again.
  watch(
    () => messages.value.at(-1)?.messageID,
    (last, previous) => {
      if (!last || !previous || last === previous) return
      if (inFront()) afterLoad()
    },
  )
  onScopeDispose(followLockState((locked) => !locked && inFront() && afterLoad()))

  // ---- jumps ----

  async function focusFound(messageId, { search = false } = {}) {
    const ok = await list.value?.focusMessage(messageId)
    if (!ok) return false
    highlightedId.value = messageId
    setTimeout(() => {
      if (!jumping.value && highlightedId.value === messageId) highlightedId.value = ''
    }, HIGHLIGHT_MS)
    if (!search) jumping.value = false
    return true
  }

  async function locateBy(matches, failure, { search = false } = {}) {
    const isCurrent = locate.start()
    const conversationId = id.value
    jumping.value = true
    searchJumpActive.value = search
    try {
      const found = await locateInCache(props.cache, conversationId, matches, { isCurrent })
      if (found === undefined) return undefined
      if (!found) {
        toast.info(failure)
        return null
      }
      await focusFound(found.messageID, { search })
      return found
    } finally {
      if (isCurrent()) {
        jumping.value = false
        searchJumpActive.value = false
      }
    }
  }

  const scrollToReplyTarget = (messageId) => locateBy((message) => message.messageID === messageId, LOCATE_FAILURES.reply)

  watch(
    () => props.focusedMessageId,
    (messageId) => messageId && locateBy((message) => message.messageID === messageId, LOCATE_FAILURES.search, { search: true }),
  )

  async function jumpToAt() {
    const current = atReminder.value
    if (!current) return
    const sequence = Number(current.reminder.sequence) || 0
    let found = null
    if (sequence) found = await locateBy((message) => sequenceOf(message) === sequence, LOCATE_FAILURES.at)
    if (found === undefined) return
    if (found || !sequence) {
      atInfoList.value = atInfoList.value.filter((entry) => entry !== current.reminder)
      emit('at-reminder-used', { conversationId: id.value, atInfoList: atInfoList.value })
    }
  }

  async function jumpToFirstUnread() {
    const state = firstUnread.value
    if (!state || state.running) return
    firstUnread.value = { ...state, running: true }
    const conversationId = id.value
    const isCurrent = locate.start()
    jumping.value = true
    try {
      let target = firstUnreadTarget(messages.value, state.count)
      for (let pass = 0; !target && pass < 400 && isCurrent(); pass++) {
        if (record.value.finished) break
        const result = await props.cache.loadOlder(conversationId)
        if (!result.ok) break
        target = firstUnreadTarget(messages.value, state.count)
      }
      if (!isCurrent()) return
      if (!target) return toast.info(LOCATE_FAILURES.unreadMissing)
      if (!(await focusFound(target.messageID))) return toast.info(LOCATE_FAILURES.unreadOutOfRange)
      if (!isSystemMessage(target)) unreadDividerId.value = target.messageID
      firstUnread.value = null
    } finally {
      if (isCurrent()) jumping.value = false
      if (firstUnread.value) firstUnread.value = { ...firstUnread.value, running: false }
    }
  }

  function returnLatest() {
    locate.cancel()
    jumping.value = false
    searchJumpActive.value = false
  }

  // ---- message actions ----

  const copyText = (value) => navigator.clipboard.writeText(value)
  let confirmAnswer = null
  function confirm(texts) {
    confirming.value = texts
    return new Promise((resolve) => (confirmAnswer = resolve))
  }
  function answerConfirm(value) {
    confirming.value = null
    confirmAnswer?.(value)
    confirmAnswer = null
  }

  function chooseMuteSeconds(message) {
    return new Promise((resolve) => (muting.value = { name: message.nameCard || message.nick || '', resolve }))
  }
  function answerMute(seconds) {
    muting.value?.resolve(seconds)
    muting.value = null
  }

  const actions = createMessageActions({
    chat: props.chat,
    cache: props.cache,
    revokedTexts,
    toast,
    clipboard: { writeText: (value) => copyText(value) },
    confirm,
    chooseMuteSeconds,
    translationLanguage: () => props.translationLanguage,
    // A gift card retried from its bubble settles the picker's undelivered gift.
    resent: (message) => forgetDeliveredGiftCard(message),
  })

  const view = computed(() => ({
    selfName: props.selfName,
    selfAvatar: props.selfAvatar,
    conversationTitle: props.conversation?.title ?? '',
    translationAvailable: props.canTranslateMessages,
    setReply: (message) => (replyTarget.value = message),
    setEdit: (message) => (editTarget.value = message),
    putComposerText: (value) => composer.value?.putText(value),
    // The workspace runs the forward dialog.
    forward: (message) => raisePageEvent(FORWARD_MESSAGES_EVENT, { messages: [message], title: props.conversation?.title ?? '' }),
    addEmoji: (message) => emit('add-emoji', message),
    dispatchVoiceToText: (messageId) => window.dispatchEvent(new CustomEvent('tovel-message-voice-to-text-request', { detail: { messageId } })),
    setMemberMute: group.setMemberMute,
  }))

  const runAction = ({ action, message }) => actions.run(action, message, view.value)
  const canReEdit = (message) => {
    void Math.floor(Date.now() / 1000)
    return actions.canReEdit(message)
  }
  const isForbidden = (message) =>
    message.type === E.text && !message.isRevoked && !isSystemMessage(message) && !official.value && forbiddenWordList.matches(message.text)

  function reportMessage(message) {
    const conversationId = isGroup.value ? `group_${groupId.value}` : `c2c_${message.from}`
    raisePageEvent(REPORT_DIALOG_OPEN_EVENT, {
      sceneType: 'CHAT',
      targetPublicUserId: message.from,
      targetDisplayName: message.nameCard || message.nick || message.from,
      conversationId,
    })
  }

  onScopeDispose(() => locate.cancel())

  return {
    loading,
    loadingOlder,
    olderFailed,
    replyTarget,
    editTarget,
    highlightedId,
    jumping,
    searchJumpActive,
    unreadDividerId,
    firstUnread,
    atReminder,
    confirming,
    sidebarOpen,
    receiptsOf,
    muting,
    isGroup,
    groupId,
    record,
    messages,
    official,
    officialStaff,
    dismissed,
    menuContext,
    forbiddenTip,
    groupProfile: group.groupProfile,
    groupNumber: group.groupNumber,
    memberTotal: group.memberTotal,
    onlineCount: group.onlineCount,
    notice: group.notice,
    noticeDialog: group.noticeDialog,
    tipText: group.tipText,
    saveGroupName: group.saveGroupName,
    saveNameCard: group.saveNameCard,
    openNotice: group.openNotice,
    dismissNotice: group.dismissNotice,
    loadOlder,
    scrollToReplyTarget,
    jumpToAt,
    jumpToFirstUnread,
    returnLatest,
    copyText,
    answerConfirm,
    answerMute,
    runAction,
    canReEdit,
    isForbidden,
    reportMessage,
  }
}
