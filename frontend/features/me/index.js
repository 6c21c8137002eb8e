// The "me" section: its controller, the workspace's right-hand rail of entries and the
// pane that shows the chosen entry's page (premium ids, membership and account security
// among them).
export const sections = {
  me: () => import('./components/MePane.vue'),
}

// The membership page (emits "paid"), also the provider desk's membership view.
export const MeMemberView = () => import('./components/MeMemberView.vue')

export const workspaceRail = () => import('./components/MeSideRail.vue')
