// Whether the window shows what arrives in the open conversation: never behind the lock
// screen, whatever the page's visibility and focus say.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { storage } from '../../app/storage.js'
import { createOpenConversation, openConversationInFront, windowInFront, windowShown } from '../openConversation.js'

afterEach(() => {
  vi.restoreAllMocks()
  storage.remove('lock_screen_enabled')
  storage.remove('lock_screen_password')
})

describe('the window in front', () => {
  it.each([
    ['visible, focused, unlocked', 'visible', true, false, [true, true]],
    ['visible, unfocused', 'visible', false, false, [true, false]],
    ['hidden', 'hidden', true, false, [false, false]],
    ['visible and focused behind the lock screen', 'visible', true, true, [false, false]],
  ])('%s', (_, visibility, focused, locked, [shown, inFront]) => {
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility)
    vi.spyOn(document, 'hasFocus').mockReturnValue(focused)
    if (locked) {
      storage.set('lock_screen_password', 'record')
      storage.set('lock_screen_enabled', '1')
    }
    expect([windowShown(), windowInFront()]).toEqual([shown, inFront])
  })
})

describe('the open conversation is read', () => {
  it.each([
    ['the chats section shows it, window visible and focused', true, 'visible', true, false, true],
    ['another section shows', false, 'visible', true, false, false],
    ['the window is visible but not focused', true, 'visible', false, false, false],
    ['the window is hidden', true, 'hidden', true, false, false],
    ['the lock screen covers it', true, 'visible', true, true, false],
  ])('when %s: %s', (_, chatsVisible, visibility, focused, locked, read) => {
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility)
    vi.spyOn(document, 'hasFocus').mockReturnValue(focused)
    if (locked) {
      storage.set('lock_screen_password', 'record')
      storage.set('lock_screen_enabled', '1')
    }
    const open = createOpenConversation()
    open.id = 'C2Ca'
    open.chatsVisible = chatsVisible
    expect(openConversationInFront(open)).toBe(read)
  })
})
