// The "me" section: its controller, the workspace's right-hand rail of entries and the
// pane that shows the chosen entry's page (premium ids and account security among them).
export const sections = {
  me: () => import('./components/MePane.vue'),
}

export const workspaceRail = () => import('./components/MeSideRail.vue')
