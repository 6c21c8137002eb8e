// The signed-in workspace of the main window. For now a plain home view: who is signed
// in, and the way out.
export const views = {
  home: () => import('./components/WorkspaceHomeView.vue'),
}
