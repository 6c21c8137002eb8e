/*
 * The composer's behaviour: the rich field (default emoji and mentions inline), keys,
 * paste, drag-and-drop, the attachment tray, quick phrases, gifts, the reply and edit
 * bars, and sending. Every send shows its local message in the view's cache at once
 * (sendPipeline). The draft of each conversation lives in the conversation list's store.
 * Mentions, voice and height are their own use… files; `attach()` once the field is in
 * the page.
 */
import { computed, nextTick, onScopeDispose, ref, shallowRef, watch } from 'vue'
import { StorageKeys } from '../../../app/storage.js'
import { runtimePlatform } from '../../../app/platform.js'
import { toast } from '../../../app/ui/toast.js'
import { useStorageValue } from '../../../shared/composables/useStorageValue.js'
import { openChatGiftPicker, pickGiftReceiver } from '../../gifts/index.js'
import { youthModeGuard } from '../../../session/youthMode/youthModeGuard.js'
import { isOfficialAccount } from '../../../session/chat/chatAccounts.js'
import { pickFileMessageSource, pickImageMessageSource, pickVideoMessageSource } from '../../../session/chat/attachments/index.js'
import { createAttachmentTray } from '../composer/attachmentTray.js'
import {
  atomBesideCaret,
  collectMentions,
  createEmojiNode,
  insertNodesAt,
  nodesOfText,
  renderDraft,
  serializeEditor,
  textMentionsAll,
} from '../composer/editorText.js'
import { AT_ALL_REFUSED, canMentionAll } from '../composer/mentions.js'
import { phraseImageName, slashQuery } from '../composer/quickPhrases.js'
import { replyCloudData, replySender, replySummary } from '../composer/replyReference.js'
import { EDIT_REFUSALS, createSendPipeline } from '../composer/sendPipeline.js'
import { normalizeShortcut, sendKeyAction, sendKeyHint } from '../composer/sendKeys.js'
import { createTypingSignal } from '../composer/typingSignal.js'
import { writingBlockReason } from '../composer/writingBlock.js'
import { useComposerHeight } from './useComposerHeight.js'
import { useComposerMentions } from './useComposerMentions.js'
import { useComposerVoice } from './useComposerVoice.js'

/**
 * `props` are the composer's (conversation, messageCache, replyTarget, editTarget,
 * disabled, blockFacts, selfName, draftStore, chat); `emit` sends clear-reply,
 * clear-edit and sent.
 */
export function useChatComposer(props, emit) {
  const platform = runtimePlatform()

  const root = ref(null)
  const editor = ref(null)
  const slashPopover = ref(null)
  const draftText = ref('')
  const focused = ref(false)
  const emojiOpen = ref(false)
  const quickOpen = ref(false)
  const manageOpen = ref(false)
  const manageRole = ref('')
  const slashDismissedFor = ref(null)
  const dragging = ref(false)
  const groupProfile = shallowRef(null)
  const shortcutStored = useStorageValue(StorageKeys.messageSendShortcut)
  const shortcut = computed(() => normalizeShortcut(shortcutStored.value))
  const tray = createAttachmentTray()
  let savedRange = null
  // The field shows an edited message's text: no draft. Kept apart from the prop, which
  // the view clears in the same update as it opens another conversation.
  let showsEdit = false

  const conversationId = computed(() => props.conversation?.id ?? '')
  const isGroup = computed(() => props.conversation?.kind === 'group')
  const groupId = computed(() => (isGroup.value ? conversationId.value.replace(/^GROUP/i, '') : ''))
  const peerId = computed(() => (isGroup.value ? groupId.value : (props.conversation?.userId ?? '')))
  const official = computed(() => !isGroup.value && isOfficialAccount(props.conversation?.userId))
  const blockReason = computed(() => {
    if (!props.conversation) return ''
    return writingBlockReason({
      kind: props.conversation.kind,
      official: official.value,
      dismissed: props.blockFacts?.dismissed === true,
      peerBlocked: props.blockFacts?.peerBlocked === true,
      muteAllMembers: groupProfile.value?.muteAllMembers === true,
      role: groupProfile.value?.role ?? '',
      selfMuteTime: groupProfile.value?.selfMuteTime ?? 0,
    })
  })
  const blocked = computed(() => blockReason.value !== '')
  const inactive = computed(() => !props.conversation || blocked.value || props.disabled)

  const pipeline = createSendPipeline({
    chat: props.chat,
    cache: {
      insertLocal: (...args) => props.messageCache.insertLocal(...args),
      replaceLocal: (...args) => props.messageCache.replaceLocal(...args),
      updateLocal: (...args) => props.messageCache.updateLocal(...args),
      removeLocal: (...args) => props.messageCache.removeLocal?.(...args),
    },
    onSent: (payload) => emit('sent', payload),
    requestSync: (delay) => props.draftStore.requestSync?.(delay),
  })

  // The signal goes to the conversation it started in, also when its end comes after a switch.
  let typingConversation = null
  const typing = createTypingSignal({
    send: (isTyping) => {
      const conversation = typingConversation
      if (!conversation || conversation.kind !== 'c2c') return
      props.chat.sendTypingStatusMessage?.({ conversationID: conversation.id, userID: conversation.userId, isTyping })
    },
  })

  const { mode, voiceMode, voiceSeconds, toggleVoicePanel, toggleRecording, rerecord, sendVoice, closeVoice, onWindowKeydown, dropRecording } =
    useComposerVoice({
      conversation: () => props.conversation,
      editing: () => Boolean(props.editTarget),
      inactive,
      sendAudio: (conversation, clip) => pipeline.sendAudio(conversation, clip),
      onOpen: () => {
        emojiOpen.value = quickOpen.value = false
        closeMention()
        typing.end()
      },
    })
  const { mention, mentionHint, closeMention, updateMention, pickMention, insertMention, handleMentionKey } = useComposerMentions({
    chat: () => props.chat,
    editor,
    isGroup,
    groupId,
    inactive,
    voiceMode,
    groupProfile,
    currentRange,
    insertNodes,
  })
  const { fieldStyle, voiceStyle, restoreHeight, startResize } = useComposerHeight()

  const placeholder = computed(() => blockReason.value || (tray.items.value.length ? '添加说明文字（可选）' : '发消息…'))
  const hint = computed(() => sendKeyHint(shortcut.value, platform))
  const canSend = computed(() => !inactive.value && !voiceMode.value && (draftText.value.trim() !== '' || tray.items.value.length > 0))
  const showQuickPhrases = computed(() => Boolean(peerId.value) && !official.value)
  const showGift = computed(() => Boolean(peerId.value) && !official.value && !youthModeGuard.restricted)
  // The order tools serve one-to-one chats with people, never official accounts.
  const orderToolsPeer = computed(() => (!isGroup.value && !official.value ? peerId.value : ''))
  const slashQueryText = computed(() => {
    if (inactive.value || voiceMode.value || !showQuickPhrases.value || props.editTarget) return null
    if (slashDismissedFor.value === draftText.value) return null
    return slashQuery(draftText.value)
  })
  const contextBar = computed(() => {
    if (props.editTarget) return { mode: 'edit', sender: '', summary: replySummary(props.editTarget) }
    if (props.replyTarget)
      return {
        mode: 'reply',
        sender: replySender(props.replyTarget, { selfName: props.selfName, peerTitle: props.conversation?.title }),
        summary: replySummary(props.replyTarget),
      }
    return null
  })

  // ---- the field ----

  function syncFromEditor() {
    const value = serializeEditor(editor.value)
    draftText.value = value
    if (conversationId.value && !props.editTarget) props.draftStore.setDraft?.(conversationId.value, value)
    if (!typing.typing) typingConversation = props.conversation
    typing.change(value, { focused: focused.value })
    updateMention()
  }

  function setEditorText(value) {
    if (!editor.value) return
    renderDraft(editor.value, value)
    draftText.value = serializeEditor(editor.value)
    savedRange = null
  }

  function clearDraft() {
    setEditorText('')
    if (conversationId.value) props.draftStore.setDraft?.(conversationId.value, '')
  }

  function currentRange() {
    const selection = window.getSelection()
    if (selection?.rangeCount && editor.value?.contains(selection.getRangeAt(0).startContainer)) return selection.getRangeAt(0)
    if (savedRange && editor.value?.contains(savedRange.startContainer)) return savedRange
    const range = document.createRange()
    range.selectNodeContents(editor.value)
    range.collapse(false)
    return range
  }

  function rememberRange() {
    const selection = window.getSelection()
    if (selection?.rangeCount && editor.value?.contains(selection.getRangeAt(0).startContainer)) savedRange = selection.getRangeAt(0).cloneRange()
  }

  function insertNodes(nodes) {
    const range = currentRange()
    insertNodesAt(range, nodes, window.getSelection())
    savedRange = range.cloneRange()
    keepCaretVisible()
    syncFromEditor()
  }

  function insertLineBreak() {
    const range = currentRange()
    const br = document.createElement('br')
    insertNodesAt(range, [br], window.getSelection())
    // A break at the very end needs a second one for the caret's empty line.
    let next = br.nextSibling
    while (next && next.nodeType === 3 && next.nodeValue === '') next = next.nextSibling
    if (!next) {
      br.after(document.createElement('br'))
      range.setStartAfter(br)
      range.collapse(true)
      const selection = window.getSelection()
      selection.removeAllRanges()
      selection.addRange(range)
    }
    keepCaretVisible()
    syncFromEditor()
  }

  function keepCaretVisible() {
    nextTick(() => {
      const selection = window.getSelection()
      if (!selection?.rangeCount || !editor.value) return
      const rect = selection.getRangeAt(0).getBoundingClientRect?.()
      const box = editor.value.getBoundingClientRect()
      if (!rect || (!rect.height && !rect.width)) return
      if (rect.bottom > box.bottom - 12) editor.value.scrollTop += rect.bottom - box.bottom + 12
      else if (rect.top < box.top + 12) editor.value.scrollTop -= box.top + 12 - rect.top
      if (rect.right > box.right - 18) editor.value.scrollLeft += rect.right - box.right + 18
    })
  }

  function insertEmoji(id) {
    if (inactive.value || voiceMode.value) return
    insertNodes([createEmojiNode(document, id), document.createTextNode('')])
    editor.value?.focus()
  }

  function onKeydown(event) {
    if (mention.value && handleMentionKey(event)) return
    if (slashQueryText.value !== null && slashPopover.value && handleSlashKey(event)) return
    if (event.key === 'Backspace' || event.key === 'Delete') {
      const backward = event.key === 'Backspace'
      if (backward && !draftText.value && tray.items.value.length) {
        event.preventDefault()
        tray.removeLast()
        return
      }
      const atom = atomBesideCaret(editor.value, currentRange(), backward)
      if (atom) {
        event.preventDefault()
        atom.remove()
        syncFromEditor()
      }
      return
    }
    const action = sendKeyAction(event, shortcut.value, platform)
    if (!action) return
    event.preventDefault()
    if (action === 'send') send()
    else insertLineBreak()
  }

  function onPaste(event) {
    const data = event.clipboardData
    if (!data) return
    event.preventDefault()
    const files = [...(data.files ?? [])]
    if (files.length) {
      addFiles(files)
      return
    }
    const value = data.getData('text/plain')
    if (!value) return
    const nodes = nodesOfText(document, value)
    insertNodes(nodes)
    // The extra break that keeps the caret on a new last line is only wanted at the end.
    const last = nodes[nodes.length - 1]
    if (last?.nodeName === 'BR' && last.previousSibling?.nodeName === 'BR' && hasContentAfter(last)) {
      last.remove()
      syncFromEditor()
    }
  }

  function hasContentAfter(node) {
    for (let next = node.nextSibling; next; next = next.nextSibling) if (next.nodeType !== 3 || next.nodeValue !== '') return true
    return false
  }

  function onFocus() {
    focused.value = true
  }
  function onBlur() {
    focused.value = false
    rememberRange()
    typing.end()
  }

  // ---- attachments ----

  function addFiles(files) {
    if (inactive.value) return
    const { errors } = tray.add(files, { editing: Boolean(props.editTarget) })
    for (const text of errors) toast.error(text)
  }

  async function pick(kind) {
    if (inactive.value || voiceMode.value) return
    if (props.editTarget) {
      toast.warning(EDIT_REFUSALS[kind])
      return
    }
    const picker = { image: pickImageMessageSource, video: pickVideoMessageSource, file: pickFileMessageSource }[kind]
    try {
      const source = await picker()
      if (source?.file) addFiles([source.file])
    } catch (error) {
      toast.error(error?.message || '文件无法发送')
    }
  }

  const hasFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files')
  const dropText = computed(() => {
    if (inactive.value) return { title: blockReason.value || '当前无法发送', detail: '' }
    if (props.editTarget) return { title: '编辑模式下暂不支持发送附件', detail: '' }
    return { title: '松开鼠标，添加到输入框', detail: '图片、视频按媒体发送，其他按文件发送' }
  })
  function onDragOver(event) {
    if (!props.conversation || !hasFiles(event)) return
    event.preventDefault()
    if (event.dataTransfer) event.dataTransfer.dropEffect = inactive.value || props.editTarget ? 'none' : 'copy'
    dragging.value = true
  }
  function onDragLeave(event) {
    if (!root.value?.contains(event.relatedTarget)) dragging.value = false
  }
  function onDrop(event) {
    if (!hasFiles(event)) return
    event.preventDefault()
    dragging.value = false
    if (inactive.value || props.editTarget) return
    addFiles([...(event.dataTransfer?.files ?? [])])
  }

  // ---- quick phrases ----

  function handleSlashKey(event) {
    if (event.isComposing) return false
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault()
      slashPopover.value.move(event.key === 'ArrowDown' ? 1 : -1)
      return true
    }
    if ((event.key === 'Enter' || event.key === 'Tab') && slashPopover.value.count() > 0) {
      event.preventDefault()
      slashPopover.value.commit(event.key === 'Tab')
      return true
    }
    if (event.key === 'Escape') {
      event.preventDefault()
      event.stopPropagation()
      slashDismissedFor.value = draftText.value
      return true
    }
    return false
  }

  function fillPhrase(text, notice) {
    setEditorText(text)
    if (conversationId.value) props.draftStore.setDraft?.(conversationId.value, text)
    quickOpen.value = false
    if (notice) toast.info(notice)
    focusEnd()
  }

  async function sendPhrase(text, images = [], { fromSlash = false } = {}) {
    const conversation = props.conversation
    if (!conversation || inactive.value) return
    quickOpen.value = false
    if (fromSlash) clearDraft()
    if (text.trim()) await pipeline.sendText(conversation, { text })
    for (const [index, url] of images.entries()) {
      let file
      try {
        const response = await fetch(url)
        if (!response.ok) throw new Error(`快捷语图片下载失败：${response.status}`)
        const blob = await response.blob()
        file = new File([blob], phraseImageName(url, index), { type: blob.type || 'image/jpeg' })
      } catch (error) {
        toast.error(error?.message?.startsWith('快捷语图片下载失败') ? error.message : `快捷语图片下载失败：${error?.message || '网络错误'}`)
        continue
      }
      const result = await pipeline.sendImage(conversation, file)
      if (!result.ok && !result.localId) toast.error('快捷语图片发送失败')
    }
  }

  function openManage(roleType) {
    manageRole.value = roleType
    quickOpen.value = false
    manageOpen.value = true
  }

  // ---- sending ----

  async function send() {
    const conversation = props.conversation
    if (!conversation || inactive.value || voiceMode.value) return
    const text = serializeEditor(editor.value)
    const waiting = tray.items.value.length
    if (!text.trim() && !waiting) return
    typing.end()
    const { atUserList, atAll: atAllNode } = collectMentions(editor.value)
    const atAll = isGroup.value && (atAllNode || textMentionsAll(text))
    if (atAll && !canMentionAll(groupProfile.value?.role)) {
      toast.warning(AT_ALL_REFUSED)
      return
    }
    closeMention()
    emojiOpen.value = false
    if (props.editTarget) {
      const result = await pipeline.modifyText(conversation, props.editTarget, text)
      if (result.ok) {
        setEditorText(props.draftStore.state?.drafts?.[conversation.id] ?? '')
        emit('clear-edit')
      }
      return
    }
    const reply = props.replyTarget
    const cloudCustomData = reply ? replyCloudData(reply, { selfName: props.selfName, peerTitle: conversation.title }) : ''
    let shown = false
    const onLocal = () => {
      if (shown) return
      shown = true
      if (reply) emit('clear-reply')
    }
    clearDraft()
    if (waiting) {
      const attachments = tray.take()
      await pipeline.sendAttachments(conversation, { attachments, text: text.trim() ? text : null, atUserList, atAll, cloudCustomData, onLocal })
      return
    }
    const result = await pipeline.sendText(conversation, { text, atUserList, atAll, cloudCustomData, onLocal })
    // Refused before any message showed: the text comes back for another try.
    if (!result.ok && !result.localId && conversation.id === conversationId.value && !draftText.value) {
      setEditorText(text)
      props.draftStore.setDraft?.(conversation.id, text)
    }
  }

  async function sendSticker(sticker) {
    const conversation = props.conversation
    if (!conversation || inactive.value) return
    if (props.editTarget) {
      toast.warning(EDIT_REFUSALS.sticker)
      return
    }
    emojiOpen.value = false
    const reply = props.replyTarget
    const cloudCustomData = reply ? replyCloudData(reply, { selfName: props.selfName, peerTitle: conversation.title }) : ''
    await pipeline.sendSticker(conversation, sticker, { cloudCustomData, onLocal: () => reply && emit('clear-reply') })
  }

  async function openGift() {
    const conversation = props.conversation
    if (!conversation || inactive.value || youthModeGuard.restricted) return
    let target
    if (isGroup.value) {
      const member = await pickGiftReceiver(groupId.value, props.chat.getLoginUserId?.() ?? '')
      if (!member?.userID) return
      target = { kind: 'group', groupId: groupId.value, receiverImUserId: member.userID, receiverName: member.nameCard || member.nick || member.userID }
    } else {
      target = { kind: 'c2c', receiverImUserId: conversation.userId, receiverName: conversation.title }
    }
    await openChatGiftPicker(target, { sendCard: ({ data, summary }) => pipeline.sendGift(conversation, { customElemData: data, summary }) })
  }

  // Leaving the window stops what only makes sense while the user is here.
  function onLeaveWindow() {
    typing.end()
    dropRecording()
  }
  const onVisibility = () => document.visibilityState === 'hidden' && onLeaveWindow()

  // ---- conversations and lifecycle ----

  function focusEnd() {
    nextTick(() => {
      if (!editor.value || inactive.value) return
      editor.value.focus()
      const range = document.createRange()
      range.selectNodeContents(editor.value)
      range.collapse(false)
      const selection = window.getSelection()
      selection?.removeAllRanges()
      selection?.addRange(range)
      savedRange = range.cloneRange()
    })
  }

  async function loadGroupProfile(id) {
    groupProfile.value = null
    if (!id) return
    const profile = await Promise.resolve(props.chat.getGroupProfile?.(id)).catch(() => null)
    if (groupId.value === id) groupProfile.value = profile ?? null
  }

  function leaveConversation(previousId) {
    emojiOpen.value = quickOpen.value = false
    closeMention()
    typing.end()
    tray.clear()
    if (voiceMode.value) closeVoice()
    slashDismissedFor.value = null
    if (previousId && !showsEdit) props.draftStore.setDraft?.(previousId, serializeEditor(editor.value))
  }

  watch(conversationId, async (id, previousId) => {
    leaveConversation(previousId)
    restoreHeight()
    loadGroupProfile(groupId.value)
    setEditorText(props.draftStore.state?.drafts?.[id] ?? '')
    if (!id) return
    const draft = await props.draftStore.draftFor?.(id)
    if (conversationId.value === id && !draftText.value && draft) setEditorText(draft)
  })

  watch(
    () => props.editTarget,
    (target, previous) => {
      showsEdit = Boolean(target)
      if (target) {
        tray.clear()
        setEditorText(target.text ?? '')
        focusEnd()
      } else if (previous) setEditorText(props.draftStore.state?.drafts?.[conversationId.value] ?? '')
    },
  )

  // A message chosen for a reply is answered at once: the field takes the focus, from the
  // menu key as from the pointer.
  watch(
    () => props.replyTarget,
    (target, previous) => {
      if (target && target !== previous && !inactive.value) nextTick(focusEnd)
    },
  )

  watch(blocked, (isBlocked) => {
    if (!isBlocked) return
    emojiOpen.value = quickOpen.value = false
    closeMention()
    typing.end()
    editor.value?.blur()
  })

  // Escape on the open emoji panel or quick phrases.
  function closePopovers() {
    emojiOpen.value = quickOpen.value = false
    editor.value?.focus()
  }

  function onDocumentPointer(event) {
    if (!root.value) return
    const inside = (selector) => event.target?.closest?.(selector)
    if (mention.value && !inside('[data-composer-mentions]')) closeMention()
    if (emojiOpen.value && !inside('[data-composer-emoji]')) emojiOpen.value = false
    if (quickOpen.value && !inside('[data-composer-quick]')) quickOpen.value = false
  }

  function attach() {
    restoreHeight()
    if (props.conversation) {
      setEditorText(props.draftStore.state?.drafts?.[conversationId.value] ?? '')
      loadGroupProfile(groupId.value)
    }
    window.addEventListener('keydown', onWindowKeydown)
    window.addEventListener('blur', onLeaveWindow)
    document.addEventListener('visibilitychange', onVisibility)
    document.addEventListener('pointerdown', onDocumentPointer, true)
  }

  onScopeDispose(() => {
    if (conversationId.value && !props.editTarget) props.draftStore.setDraft?.(conversationId.value, serializeEditor(editor.value))
    typing.end()
    tray.clear()
    window.removeEventListener('keydown', onWindowKeydown)
    window.removeEventListener('blur', onLeaveWindow)
    document.removeEventListener('visibilitychange', onVisibility)
    document.removeEventListener('pointerdown', onDocumentPointer, true)
  })

  // "重新编辑" of a revoked message: its text replaces the field's.
  function putText(text) {
    if (inactive.value) return
    setEditorText(text)
    focusEnd()
  }

  return {
    root,
    editor,
    slashPopover,
    draftText,
    emojiOpen,
    quickOpen,
    manageOpen,
    manageRole,
    slashDismissedFor,
    dragging,
    tray,
    peerId,
    blockReason,
    blocked,
    inactive,
    voiceMode,
    placeholder,
    hint,
    canSend,
    showQuickPhrases,
    showGift,
    orderToolsPeer,
    slashQueryText,
    contextBar,
    fieldStyle,
    voiceStyle,
    dropText,
    mode,
    voiceSeconds,
    mention,
    mentionHint,
    syncFromEditor,
    rememberRange,
    insertEmoji,
    onKeydown,
    onPaste,
    onFocus,
    onBlur,
    pick,
    onDragOver,
    onDragLeave,
    onDrop,
    pickMention,
    insertMention,
    fillPhrase,
    sendPhrase,
    openManage,
    send,
    sendSticker,
    openGift,
    toggleVoicePanel,
    toggleRecording,
    rerecord,
    sendVoice,
    closeVoice,
    startResize,
    closePopovers,
    focusEnd,
    putText,
    attach,
  }
}
