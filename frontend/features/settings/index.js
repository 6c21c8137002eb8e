// Settings: the repository of what the server decides about the client (switches,
// update check, pages, contact, feedback, the chat bootstrap configuration), the feature
// entitlements, the settings pane of window "modal-settings" and the small stores it
// edits and the workspace reads (message grouping, translation language, authorisations).
import { openDesktopPopup } from '../../app/windows/index.js'

export const views = {
  'settings-popup': () => import('./components/SettingsView.vue'),
}

export {
  DEFAULT_DISPUTE_CONTACT_HOURS,
  SettingsFallback,
  appSettingRepository,
  createAppSettingRepository,
  feedbackStatusLabel,
  settingsBool,
} from '../../session/appSettingRepository.js'
export {
  AppFeatureEntitlementService,
  DEFAULT_DENIED_REASON,
  FeatureCode,
  appFeatureEntitlementService,
  entitlementBool,
} from '../../session/featureEntitlements.js'
export {
  FEEDBACK_CONTACT_MAX,
  FEEDBACK_CONTENT_MAX,
  FEEDBACK_MAX_IMAGES,
  FEEDBACK_MAX_IMAGE_BYTES,
  FeedbackTexts,
  useFeedback,
} from './composables/useFeedback.js'
export {
  MESSAGE_GROUPS,
  MESSAGE_GROUP_KEYS,
  messageGrouping,
  moveMessageGroup,
  reloadMessageGrouping,
  setMessageGroupVisible,
  subscribeMessageGrouping,
} from './stores/messageGrouping.js'
export {
  TRANSLATION_LANGUAGES,
  effectiveTranslationLanguage,
  normalizeTranslationLanguage,
  readTranslationLanguage,
  writeTranslationLanguage,
} from './stores/translationLanguage.js'
export {
  PERMISSION_TYPES,
  authorizationStore,
  authorizationStoreVersion,
  installAuthorizationStoreSync,
  normalizeAuthorizationHost,
} from './stores/authorizationStore.js'

// The feedback panel (exposes `reload`), loaded where it shows.
export const loadFeedbackPanel = () => import('./components/FeedbackPanel.vue')
// The settings pane (props `webModal`, `popupMode`; events "close", "shortcut-change"),
// for the workspace's modal layer outside the shell.
export const loadSettingsPane = () => import('./components/SettingsPane.vue')

// Opens (or raises) the settings popup window; outside the shell nothing happens and the
// caller shows loadSettingsPane() in a modal layer instead.
export const openSettingsWindow = () => openDesktopPopup('settings')
