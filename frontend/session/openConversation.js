// Where the user is in the chats: the conversation the list has open and whether the chats
// section shows it. The conversation list writes it; the message cache, gifts and notify
// read it when a message arrives, none of them through the list.
import { shallowReactive } from 'vue'

export const createOpenConversation = () => shallowReactive({ id: '', chatsVisible: true })

export const openConversation = createOpenConversation()

// The window is visible and focused: a message arriving in the open conversation is read.
export const windowInFront = () => typeof document !== 'undefined' && document.visibilityState === 'visible' && document.hasFocus()
