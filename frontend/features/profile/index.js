// The public profile: the profile editor and avatar picker windows, the crop dialog
// other areas reuse, the profile repository and growth (the daily check-in).
export {
  DEFAULT_DISPLAY_NAME,
  GENDER_LABELS,
  Gender,
  PROFILE_LIMITS,
  ProfileTexts,
  codePointLength,
  genderWireValue,
  readBirthday,
  readGender,
  readTags,
} from './profileFields.js'
export { DEFAULT_AVATARS_TTL_MS, ProfileFallback, createProfileRepository, defaultAvatarService, profileRepository } from './profileRepository.js'
export { COMPLETE_PROFILE_RULE, DAILY_LOGIN_RULE, GrowthFallback, createGrowthService, dailyCheckIn, growthService } from './growthService.js'

export const ImageCropDialog = () => import('./components/ImageCropDialog.vue')

export const views = {
  'profile-edit-popup': () => import('./components/ProfileEditPopup.vue'),
  'avatar-picker-popup': () => import('./components/AvatarPickerPopup.vue'),
}
