// Settings: the settings pane of window "modal-settings", the feedback panel, the small
// stores the pane edits and other areas read (message grouping, translation language),
// and the server-decided settings and entitlements of session/ that other areas show.
export const views = {
  'settings-popup': () => import('./components/SettingsView.vue'),
}

export { appSettingRepository } from '../../session/appSettingRepository.js'
export { FeatureCode, appFeatureEntitlementService } from '../../session/featureEntitlements.js'
export { messageGrouping, reloadMessageGrouping, subscribeMessageGrouping } from './stores/messageGrouping.js'
export { effectiveTranslationLanguage } from './stores/translationLanguage.js'

// The feedback panel (exposes `reload`), loaded where it shows.
export const loadFeedbackPanel = () => import('./components/FeedbackPanel.vue')
