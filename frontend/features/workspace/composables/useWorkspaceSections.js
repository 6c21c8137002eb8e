/*
 * The workspace's section state: the section shown, the sections kept alive once
 * visited, the requests a section is opened with (each with a fresh token, so opening
 * the same thing twice is seen), and the role gate, run synchronously whenever the
 * section or a role changes.
 */
import { computed, reactive, ref, shallowReactive, watch } from 'vue'
import { CONTACT_REFRESH_REQUESTED_EVENT, OPEN_GLOBAL_SEARCH_EVENT, OPEN_USER_PROFILE_EVENT, raisePageEvent } from '../../../app/events.js'
import { StorageKeys } from '../../../app/storage.js'
import { DEFAULT_SECTION, ROLE_WARNING_MS, Section, gateSection, isKeptSection } from '../sections.js'

export const WorkspaceTexts = Object.freeze({
  noHrRole: '当前账号没有人事工作台权限',
  notProvider: '当前账号还不是大神，暂无接单功能',
  openChatFailed: '打开会话失败',
})
export const CONTACTS_REFRESH_DELAY_MS = 80
const MINI_PROGRAM_ACTION = '打开小程序'

export function useWorkspaceSections({
  staff,
  provider,
  store,
  notify,
  openSettings,
  // Youth mode's check before an action closed to minors: true (and warned) when blocked.
  blocks = () => false,
  raise = raisePageEvent,
  now = () => Date.now(),
}) {
  const section = ref(DEFAULT_SECTION)
  const visited = reactive(new Set([DEFAULT_SECTION]))
  const grants = reactive({ order: false, desk: false })
  // What each section was last opened with: { ...detail, token }.
  const requests = shallowReactive({})
  let resetting = false
  let deskToken = 0

  const roles = computed(() => ({
    isOrderService: staff.isOrderService,
    isHr: staff.isHr,
    isProvider: provider.isProvider,
    hallPinned: store.get(StorageKeys.sidebarProviderHallPinned) === '1',
  }))

  // What the gate saw last: a redirect made inside the watcher counts as seen at once.
  let last = { section: section.value, roles: roles.value }
  function evaluate() {
    const asked = section.value
    const rolesNow = roles.value
    const result = gateSection({ section: asked, previous: last.section, roles: rolesNow, previousRoles: last.roles, grants: { ...grants }, resetting })
    last = { section: result.section, roles: rolesNow }
    Object.assign(grants, result.grants)
    if (result.warning) notify.warning(result.warning, { durationMs: ROLE_WARNING_MS })
    if (isKeptSection(result.section)) visited.add(result.section)
    if (result.section !== asked) section.value = result.section
  }
  watch(() => [section.value, roles.value], evaluate, { flush: 'sync' })

  function show(next, request) {
    if (request !== undefined) requests[next] = request
    section.value = next
  }

  // The side navigation's "switch-tab".
  function switchTab(next, { onChange } = {}) {
    if (next === Section.settings) {
      openSettings()
      return
    }
    if (next === section.value) return
    if (next === Section.miniPrograms && blocks(MINI_PROGRAM_ACTION)) return
    onChange?.()
    show(next)
    if (next === Section.contacts) raise(CONTACT_REFRESH_REQUESTED_EVENT, { scopes: ['friends', 'blocks', 'groups'], delay: CONTACTS_REFRESH_DELAY_MS })
  }

  const refreshed = (store_) => store_.refresh({ force: true }).catch(() => null)

  async function openWorkbenchOrder(detail) {
    if (!staff.isOrderService) await refreshed(staff)
    if (!staff.isOrderService) grants.order = true
    show(Section.orderWorkbench, { orderId: String(detail?.orderId ?? ''), token: now() })
  }

  async function openHrWorkbench(detail) {
    if (!staff.isHr) await refreshed(staff)
    if (!staff.isHr) {
      notify.warning(WorkspaceTexts.noHrRole)
      return
    }
    show(Section.hrWorkbench, { focus: detail ?? null, token: now() })
  }

  async function openProviderDesk(detail) {
    const request = detail && typeof detail === 'object' ? detail : {}
    if (!provider.isProvider) await refreshed(provider)
    if (!provider.isProvider) {
      if (request.identityPending !== true) {
        notify.warning(WorkspaceTexts.notProvider)
        return
      }
      grants.desk = true
    }
    show(Section.providerDesk, { ...request, token: ++deskToken })
  }

  // A workbench whose server refused the account: the role goes locally, and so does a
  // temporary grant (the role was never held then, so dropping it alone would leave the
  // gate open); the gate then moves off the section.
  function withdrawRole(role) {
    staff.revokeRole(role)
    if (String(role ?? '').toUpperCase() === 'ORDER_SERVICE') grants.order = false
    evaluate()
  }

  function openMiniProgram(detail) {
    if (blocks(MINI_PROGRAM_ACTION)) return
    show(Section.miniPrograms, { item: detail?.item ?? null, token: now() })
  }

  // The emoji center on a pack of its store.
  function openEmojiPack(detail) {
    const packId = String(detail?.packId ?? '').trim()
    if (packId) show(Section.emoji, { packId, token: now() })
  }

  // A community pane view ({ kind: "feed" | "mine" | "clips" | "user", ... }).
  function openCommunity(detail) {
    const view = detail && typeof detail === 'object' && typeof detail.kind === 'string' ? detail : { kind: 'feed' }
    show(Section.community, { view, token: now() })
  }

  // A moment's author: the contacts area's floating card, to the right of the element.
  function openCommunityUserProfile(detail) {
    const userId = String(detail?.userId ?? '').trim()
    if (!userId) return
    raise(OPEN_USER_PROFILE_EVENT, { userId, anchorEl: detail.anchorEl ?? null, preferredPlacement: 'right' })
  }

  // A section's search button: the global search, opened on the scope the section names.
  function openSearch(scope) {
    raise(OPEN_GLOBAL_SEARCH_EVENT, { scope: typeof scope === 'string' && scope ? scope : 'all' })
  }

  // The "me" section's controller acts on these (its orders tab, the onboarding, the
  // wallet with its first action).
  function openMe(action, extra = {}) {
    show(Section.me, { ...extra, action, token: now() })
  }

  function openChat(detail) {
    const conversationId = String(detail?.conversationId ?? '').trim()
    if (conversationId) {
      const at = { messageId: String(detail.messageId ?? '').trim(), keyword: String(detail.keyword ?? '').trim() }
      show(Section.chats, { conversationId, ...at, token: now() })
      return
    }
    const userID = String((typeof detail === 'object' && detail !== null ? (detail.userID ?? detail.userId) : detail) ?? '').trim()
    if (!userID) {
      notify.error(WorkspaceTexts.openChatFailed)
      return
    }
    show(Section.chats, { userID, token: now() })
  }

  // A row of the message popup: a platform notice opens the provider order hall or the
  // chats section on the "平台通知" entry, a contact panel the contacts section on that
  // panel, anything else the conversation itself.
  function openNotifyTarget(detail) {
    const target = detail && typeof detail === 'object' ? detail : {}
    const token = now()
    if (target.targetType === 'platform-notice') {
      if (target.targetValue === 'provider-hall') show(Section.providerHall, { token })
      else show(Section.chats, { systemEntry: 'platform', token })
      return
    }
    if (target.targetType === 'contact-panel') {
      show(Section.contacts, { panel: target.targetValue === 'blacklist' ? 'blacklist' : 'follows', token })
      return
    }
    const conversationId = String(target.conversationId ?? '').trim()
    if (conversationId) show(Section.chats, { conversationId, token })
  }

  // An account switch or sign-out: back to the first section, grants and requests gone.
  // The roles are cleared by the caller meanwhile; that clearing warns of nothing.
  function reset(clearRoles = () => {}) {
    resetting = true
    try {
      clearRoles()
      grants.order = false
      grants.desk = false
      for (const key of Object.keys(requests)) delete requests[key]
      visited.clear()
      visited.add(DEFAULT_SECTION)
      section.value = DEFAULT_SECTION
    } finally {
      resetting = false
    }
  }

  return {
    section,
    visited,
    grants,
    requests,
    roles,
    switchTab,
    openWorkbenchOrder,
    withdrawRole,
    openHrWorkbench,
    openProviderDesk,
    openMiniProgram,
    openEmojiPack,
    openCommunity,
    openCommunityUserProfile,
    openSearch,
    openMe,
    openChat,
    openNotifyTarget,
    reset,
  }
}
