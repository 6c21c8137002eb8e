/*
 * "@" in a group's composer: the member list under the field while the text before the
 * caret is a mention query (the first page at once, a search after a short pause, answers
 * of an older query dropped), moving through it with the arrows, picking with Enter or
 * Tab, and the mention put in as one token.
 */
import { computed, onScopeDispose, ref } from 'vue'
import { toast } from '../../../app/ui/toast.js'
import { createMentionNode, mentionsIn, textBeforeCaret } from '../composer/editorText.js'
import { MENTION_PAGE, MENTION_SEARCH_DELAY_MS, MENTION_TEXTS, canMentionAll, mentionLabelFor, mentionOptions, mentionQuery } from '../composer/mentions.js'

/**
 * `chat()` is the chat client; `editor` the field's element (a ref); `isGroup`, `groupId`,
 * `inactive`, `voiceMode` and `groupProfile` the composer's state; `currentRange()` and
 * `insertNodes(nodes)` its caret helpers.
 */
export function useComposerMentions({ chat, editor, isGroup, groupId, inactive, voiceMode, groupProfile, currentRange, insertNodes }) {
  const mention = ref(null) // { query, loading, searching, reason, options, cursor }
  let mentionTicket = 0
  let mentionTimer = null

  const mentionHint = computed(() => (canMentionAll(groupProfile.value?.role) ? MENTION_TEXTS.hintAdmin : MENTION_TEXTS.hint))

  function closeMention() {
    mention.value = null
    mentionTicket += 1
    clearTimeout(mentionTimer)
  }

  function updateMention() {
    if (!isGroup.value || inactive.value || voiceMode.value) return closeMention()
    const query = mentionQuery(textBeforeCaret(editor.value, currentRange()))
    if (query === null) return closeMention()
    if (mention.value?.query === query) return
    const ticket = ++mentionTicket
    clearTimeout(mentionTimer)
    mention.value = { query, loading: true, searching: query !== '', reason: '', options: mention.value?.options ?? [], cursor: 0 }
    const mayMentionAll = canMentionAll(groupProfile.value?.role)
    const selfId = chat().getLoginUserId?.() ?? ''
    const apply = (members, reason = '') => {
      if (ticket !== mentionTicket || !mention.value) return
      mention.value = { query, loading: false, searching: false, reason, options: mentionOptions(members, { query, selfId, mayMentionAll }), cursor: 0 }
    }
    if (query === '') {
      chat()
        .getGroupMemberList(groupId.value, MENTION_PAGE, 0)
        .then((page) => apply(page?.list ?? []))
        .catch(() => apply([]))
      return
    }
    mentionTimer = setTimeout(() => {
      chat()
        .searchGroupMembers(groupId.value, query, MENTION_PAGE)
        .then((result) => apply(result?.list ?? [], result?.unavailableReason ?? ''))
        .catch((error) => apply([], error?.message ?? ''))
    }, MENTION_SEARCH_DELAY_MS)
  }

  function pickMention(option) {
    const state = mention.value
    if (!state || !option) return
    let label
    try {
      label = mentionLabelFor(option, mentionsIn(editor.value))
    } catch (error) {
      toast.warning(error.message)
      return
    }
    const range = currentRange()
    const length = state.query.length + 1
    if (range.startContainer.nodeType === 3 && range.startOffset >= length) range.setStart(range.startContainer, range.startOffset - length)
    closeMention()
    insertNodes([createMentionNode(document, { userId: option.userId, label }), document.createTextNode(' ')])
    closeMention()
  }

  // "@TA" from a member's menu or profile card: the mention at the caret.
  function insertMention({ userId, label }) {
    if (!isGroup.value || inactive.value) return
    try {
      const text = mentionLabelFor({ userId, label: label || '群成员' }, mentionsIn(editor.value))
      insertNodes([createMentionNode(document, { userId, label: text }), document.createTextNode(' ')])
    } catch (error) {
      toast.warning(error.message)
    }
  }

  // True when the key was the list's.
  function handleMentionKey(event) {
    const state = mention.value
    const count = state.options.length
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault()
      if (count) mention.value = { ...state, cursor: (state.cursor + (event.key === 'ArrowDown' ? 1 : -1) + count) % count }
      return true
    }
    if ((event.key === 'Enter' || event.key === 'Tab') && !event.isComposing) {
      if (!count) return false
      event.preventDefault()
      pickMention(state.options[state.cursor])
      return true
    }
    if (event.key === 'Escape') {
      event.preventDefault()
      event.stopPropagation()
      closeMention()
      return true
    }
    return false
  }

  onScopeDispose(() => clearTimeout(mentionTimer))

  return { mention, mentionHint, closeMention, updateMention, pickMention, insertMention, handleMentionKey }
}
