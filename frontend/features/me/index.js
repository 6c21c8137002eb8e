/*
 * Main files: meController.js, meEntries.js, components/MeSideRail.vue and MePane.vue (the
 * section), MePremiumIdView (premiumIds.js), MeMemberView (membership.js, memberRepository.js,
 * MemberQrPayDialog), MeGrowthView (growth.js), MeReferralView, MeDecorView, MeBindOrderView,
 * MeAccountSecurityView. Stand-in: areas/security, premiumIds, membership, referral.
 * E2E: me, me_growth, membership.
 */
// The "me" section: its controller, the workspace's right-hand rail of entries and the
// pane that shows the chosen entry's page (premium ids, membership and account security
// among them).
import { membershipLevelNames } from '../contacts/index.js'
import { deskMembershipView } from '../provider/index.js'

export const sections = {
  me: () => import('./components/MePane.vue'),
}

// The membership page (emits "paid"), also the provider desk's membership view.
export const MeMemberView = () => import('./components/MeMemberView.vue')

// Run once by the areas registry: the provider desk's contract page opens this page.
export function install() {
  deskMembershipView.provide(MeMemberView)
  membershipLevelNames.provide(membershipLevelName)
}

export const workspaceRail = () => import('./components/MeSideRail.vue')

// The name of a membership level ("VIP <n>" when the configuration names none), loaded once.
export async function membershipLevelName(level) {
  const [{ meRepository }, { vipLevelLabel }] = await Promise.all([import('./meRepository.js'), import('./growth.js')])
  return vipLevelLabel(await meRepository.membershipLevelNames(), level)
}
