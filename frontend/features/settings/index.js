/*
 * Main files: components/SettingsView.vue and SettingsPane.vue (window "modal-settings")
 * with its sections, FeedbackPanel; stores/messageGrouping.js, translationLanguage.js,
 * authorizationStore.js. Stand-in: areas/settings. E2E: settings.test.mjs.
 */
// Settings: the settings pane of window "modal-settings", the feedback panel, and the
// small stores the pane edits and other areas read (message grouping, translation
// language). The server-decided settings and entitlements are session/'s.
export const views = {
  'settings-popup': () => import('./components/SettingsView.vue'),
}

export { messageGrouping, reloadMessageGrouping, subscribeMessageGrouping } from './stores/messageGrouping.js'
export { effectiveTranslationLanguage } from './stores/translationLanguage.js'
// The remembered device permissions of websites and mini programs, and the mini programs opened.
export { authorizationStore, authorizationStoreVersion, installAuthorizationStoreSync } from './stores/authorizationStore.js'

// The feedback panel (exposes `reload`), loaded where it shows.
export const loadFeedbackPanel = () => import('./components/FeedbackPanel.vue')
