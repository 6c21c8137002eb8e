/*
 * Main files: profileRepository.js, profileFields.js, growthService.js,
 * components/ (ProfileEditPopup, AvatarPickerPopup, ImageCropDialog), cropGeometry.js.
 * Stand-in: areas/profile, user, files. E2E: settings.test.mjs, me_growth.test.mjs.
 */
// The public profile: the profile editor and avatar picker windows, and the readers of
// the profile fields other areas show. The main window takes the user record the
// editor saved as its own.
import { currentUser } from '../../session/currentUser.js'

export { DEFAULT_DISPLAY_NAME, GENDER_LABELS, readBirthday, readGender } from './profileFields.js'

// The growth service (the market's daily check-in, the level page's check-in).
export { DAILY_LOGIN_RULE, MEMBER_CONFIG_PLATFORM, dailyCheckIn, growthService } from './growthService.js'
// The profile update and the default avatars (the decoration page).
export { defaultAvatarService, profileRepository } from './profileRepository.js'

// The crop dialog (ratio, output width, circular frame) other areas use on picked pictures.
export const loadImageCropDialog = () => import('./components/ImageCropDialog.vue')
export { useImageCrop } from './composables/useImageCrop.js'

export const views = {
  'profile-edit-popup': () => import('./components/ProfileEditPopup.vue'),
  'avatar-picker-popup': () => import('./components/AvatarPickerPopup.vue'),
}

export const workspaceServices = { announcedUser: () => currentUser.followAnnouncedUser() }
