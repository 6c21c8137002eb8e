/*
 * Main files: components/HomeView.vue (view "home"), HomeSideNav, DetailSheetHost (sheets),
 * registry.js (sections and sheet kinds), sections.js, composables/useWorkspaceSections.js (role
 * gate, withdrawRole), stores/roleStores.js, announcementStore.js, workspaceRepository.js,
 * ClosePrompt, UpdatePrompt, WorkspaceLockDialog. Stand-in: areas/workspace.
 * E2E: workspace.test.mjs.
 */
// The signed-in workspace of the main window (view "home"): its sections, the role
// gate, the detail sheets and the window's chrome. Other areas fill its sections and
// sheet kinds through their own index.js (`sections`, `sheetViews`, see registry.js)
// and set the navigation's badges.
import { conversationListEvents } from '../../session/conversationListEvents.js'
import { setWorkspaceBadge } from './registry.js'

export const views = {
  home: () => import('./components/HomeView.vue'),
}

// Run once by the areas registry: the conversation list's unread count is the "消息" badge.
export function install() {
  conversationListEvents.on('unreadChanged', (count) => setWorkspaceBadge('chats', count))
}

export {
  detailSheetViewFor,
  followWorkspaceAreas,
  registerDetailSheetView,
  registerWorkspaceRail,
  registerWorkspaceSection,
  registerWorkspaceService,
  setWorkspaceBadge,
  shownWorkspaceSection,
} from './registry.js'
export { announcementStore } from './stores/announcementStore.js'
export { announcementDocument } from './announcements.js'
