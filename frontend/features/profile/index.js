// The public profile: the profile editor and avatar picker windows, and the readers of
// the profile fields other areas show.
export { DEFAULT_DISPLAY_NAME, GENDER_LABELS, readBirthday, readGender } from './profileFields.js'

export const views = {
  'profile-edit-popup': () => import('./components/ProfileEditPopup.vue'),
  'avatar-picker-popup': () => import('./components/AvatarPickerPopup.vue'),
}
