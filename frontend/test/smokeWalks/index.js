/*
 * The walks the desktop smoke tests ask for by popup name (`--snapshot-popup <name>`): each
 * drives main's page as a user would and logs what it found through the shell. Test-only:
 * the registry loads this module only in the main window of a page marked for tests.
 */
import { registerTestPopup } from '../../app/testHooks.js'
import { showChatVideos } from './chatVideos.js'
import { showContactsCard } from './contactsCard.js'
import { showEmojiCenter } from './emojiCenter.js'
import { showMiniProgram } from './miniProgram.js'
import { showStarShow } from './starShow.js'

export function registerSmokeWalks() {
  registerTestPopup('chatvideos', showChatVideos)
  registerTestPopup('contacts', showContactsCard)
  registerTestPopup('emojicenter', showEmojiCenter)
  registerTestPopup('miniprogram', showMiniProgram)
  registerTestPopup('starshow', showStarShow)
}
