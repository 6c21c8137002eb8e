/*
 * Main files: groupsRepository.js, groupRules.js, stores/groupApplications.js,
 * components/GroupChatSidebar.vue (members windowed), GroupCreateDialog, JoinGroupDialog,
 * GroupManageDialog + GroupMemberPicker, GroupQrCodeDialog, CommunityGroupPane (directory).
 * Stand-in: areas/groups and standin/chat/groups.mjs. E2E: groups.test.mjs.
 */
// The groups area: the group repository and rules, the group dialogs and the sidebar of
// an open group conversation, the public group directory, and the join applications of
// groups the user manages. Other areas load the components through the loaders below.
export { groupsRepository } from './groupsRepository.js'
export { groupApplications } from './stores/groupApplications.js'
export { canCreateGroup } from './stores/groupCreateRight.js'
export { isAdminRole, isManageAdmin, isManageOwner, isOwnerRole, muteInFuture, groupNoOfInput, readInviteOption, readJoinOption } from './groupRules.js'

export const loadGroupAvatarPickerDialog = () => import('./components/GroupAvatarPickerDialog.vue')
export const loadGroupChatSidebar = () => import('./components/GroupChatSidebar.vue')
export const loadGroupCreateDialog = () => import('./components/GroupCreateDialog.vue')
export const loadJoinGroupDialog = () => import('./components/JoinGroupDialog.vue')
export const loadGroupManageDialog = () => import('./components/GroupManageDialog.vue')
export const loadGroupMemberActionDialog = () => import('./components/GroupMemberActionDialog.vue')
export const loadGroupMuteDurationDialog = () => import('./components/GroupMuteDurationDialog.vue')
export const loadGroupTransferOwnerDialog = () => import('./components/GroupTransferOwnerDialog.vue')
export const loadGroupApplicationList = () => import('./components/GroupApplicationList.vue')
export const loadCommunityGroupPane = () => import('./components/CommunityGroupPane.vue')
