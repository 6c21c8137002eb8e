// App settings: the repository of what the server decides about the client (switches,
// update check, pages, contact, feedback, the chat bootstrap configuration) and the
// feature entitlements the chat views ask before offering a feature.
export {
  DEFAULT_DISPUTE_CONTACT_HOURS,
  SettingsFallback,
  appSettingRepository,
  createAppSettingRepository,
  feedbackStatusLabel,
  settingsBool,
} from './appSettingRepository.js'
export { AppFeatureEntitlementService, DEFAULT_DENIED_REASON, FeatureCode, appFeatureEntitlementService, entitlementBool } from './featureEntitlements.js'
export {
  FEEDBACK_CONTACT_MAX,
  FEEDBACK_CONTENT_MAX,
  FEEDBACK_MAX_IMAGES,
  FEEDBACK_MAX_IMAGE_BYTES,
  FeedbackTexts,
  useFeedback,
} from './composables/useFeedback.js'
// The feedback panel (exposes `reload`), loaded where it shows.
export const loadFeedbackPanel = () => import('./components/FeedbackPanel.vue')
