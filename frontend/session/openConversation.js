// Where the user is in the chats: the conversation the list has open and whether the chats
// section shows it. The conversation list writes it; the message cache, gifts and notify
// read it when a message arrives, none of them through the list.
import { shallowReactive } from 'vue'
import { storedLockState } from '../app/lockRule.js'

export const createOpenConversation = () => shallowReactive({ id: '', chatsVisible: true })

export const openConversation = createOpenConversation()

// The window shows the workspace: visible, and not behind the lock screen, where the
// user sees nothing of what arrives.
export const windowShown = () => typeof document !== 'undefined' && document.visibilityState === 'visible' && !storedLockState()

// The window is shown and focused: a message arriving in the open conversation is read.
export const windowInFront = () => windowShown() && document.hasFocus()

// The open conversation is read only while the user can see it: the chats section shows
// it, in a visible, focused window that the lock screen does not cover.
export function readsOpenConversation({ sectionShown, visible, focused, locked }) {
  return sectionShown === true && visible === true && focused === true && locked !== true
}

export const openConversationInFront = (open = openConversation) =>
  typeof document !== 'undefined' &&
  readsOpenConversation({
    sectionShown: open.chatsVisible,
    visible: document.visibilityState === 'visible',
    focused: document.hasFocus(),
    locked: storedLockState(),
  })
