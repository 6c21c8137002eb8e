// The signed-in workspace of the main window (view "home"): its sections, the role
// gate, the detail sheets and the window's chrome. Other areas fill its sections and
// sheet kinds through their own index.js (`sections`, `sheetViews`, see registry.js)
// and set the navigation's badges.
export const views = {
  home: () => import('./components/HomeView.vue'),
}
export { Section } from './sections.js'
export { SHEET_KINDS, detailSheetKey } from './detailSheets.js'
export { registerDetailSheetView, registerWorkspaceSection, registerWorkspaceService, setWorkspaceBadge, workspaceBadges } from './registry.js'
export { StaffRole, providerIdentityStore, staffCapabilitiesStore } from './stores/roleStores.js'
export { announcementStore, createAnnouncementStore } from './stores/announcementStore.js'
