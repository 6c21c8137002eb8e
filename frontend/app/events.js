/*
 * Every "zq:" event of the page and what it carries. A window event reaches only the
 * page that raises it (window.dispatchEvent; payload in `detail`); a bus event goes to
 * every window through the shell (bridge emit/listen; payload in `payload`). The
 * settings events travel both ways: the settings pane raises them in its own page and
 * on the bus.
 */
import { emit, isDesktopShell, listen } from './bridge/index.js'

// Window event, no payload: the request layer lost the sign-in (refresh refused, no
// refresh token left). Raised at most once in 1200 ms; the root view ignores repeats.
export const UNAUTHORIZED_EVENT = 'zq:unauthorized'

// Window event, { reason }: the chat sign-in ended without the user asking (signed in
// on another device, or a signature that could not be renewed). The root view shows
// the reason and, once confirmed, ends the sign-in.
export const IM_KICKED_EVENT = 'zq:im-kicked'

// Window event, no payload: the root view ended a sign-in the user lost (or the lock
// screen signed out) and returns to the sign-in view; chat state of that sign-in goes.
export const SESSION_INVALIDATED_EVENT = 'zq:session-invalidated'

// { blurEnabled, shadowEnabled, menuTextEnabled, fontFamily, fontScale, themeMode,
//   lightThemeId }: the interface settings as app/ui/uiSettings.js normalises them.
export const UI_SETTINGS_UPDATED_EVENT = 'zq:ui-settings-updated'

// { showReadStatus, showOnlineStatus, showSelfAvatarInChat }: booleans, false hides.
export const PRIVACY_SETTINGS_UPDATED_EVENT = 'zq:privacy-settings-updated'

// { closeAction: "exit" | "minimize", noPrompt: boolean, escCloseEnabled: boolean }
export const WINDOW_BEHAVIOR_UPDATED_EVENT = 'zq:window-behavior-updated'

// Window event and bus, { userInfo } (the user record just fetched and cached under
// "user_info_cache") or {} (the refresh failed): views showing the user take `userInfo`
// when it is there.
export const USER_PROFILE_UPDATED_EVENT = 'zq:user-profile-updated'

// Window event and bus, { locked: boolean }: the main window's lock screen went on or
// off. The state itself is in the shell's store (app/lockRule.js reads it), so a window
// made while the lock is on knows it from its first frame; this event tells the windows
// already open.
export const LOCK_STATE_CHANGED_EVENT = 'zq:lock-state-changed'

// Window event, the report context { sceneType, targetPublicUserId?, targetDisplayName?,
// targetKind?, conversationId?, orderNo?, sourceType?, sourceId?, sourceMomentId? }: any
// view asks the main window's report dialog to open; one without a sceneType is ignored.
export const REPORT_DIALOG_OPEN_EVENT = 'zq:open-report-dialog'

// Window event, { kind } ("myReports", ...): a view asks the workspace to show that
// detail sheet.
export const OPEN_DETAIL_SHEET_EVENT = 'zq:open-detail-sheet'

// Window event, { card } (a provider's user card: userId, nickname, avatar, bio, imUserId,
// providerNo, skillText, rating, completedOrderCount): a view asks to share it; the
// conversation list's picker chooses the targets and sends it.
export const SHARE_PROVIDER_CARD_EVENT = 'zq:share-provider-card'

// Window event, { items: [{ src, title }], index }: a view asks the window's picture
// viewer to show a gallery.
export const OPEN_IMAGE_GALLERY_EVENT = 'zq:open-image-gallery'

// Window event and bus, { soundEnabled, soundKey, bannerEnabled }: the settings window
// changed the notification sound choice; the main window applies it and sends it to the
// server.
export const NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT = 'zq:notification-sound-settings-updated'

// Window event and bus, { sendShortcut: "Enter" | "Ctrl+Enter" }: the settings pane changed
// the send shortcut; the main window stores it and the composer follows.
export const SHORTCUT_SETTINGS_UPDATED_EVENT = 'zq:shortcut-settings-updated'

// Window event and bus, the shown filter keys of the conversation list in order ("all"
// first): the grouping changed; a window event makes listeners read the store again.
export const MESSAGE_GROUPING_UPDATED_EVENT = 'zq:message-grouping-updated'

// Bus only, { key, value }: an authorisation store (websites, mini programs, mini-program
// records) was written; `value` is its new JSON text.
export const WEB_AUTHORIZATION_STORE_UPDATED_EVENT = 'zq:web-authorization-store-updated'

// From the shell to window "main", { phase: "enter" | "leave", rect: { x, y, width, height } }:
// the pointer came onto or left the tray icon; the rectangle is in physical pixels.
export const TRAY_HOVER_STATE_EVENT = 'zq:tray-hover-state'

// The message popup beside the tray and the main window's attention service talk over
// the bus with these five:
// main -> popup, { items, totalCount, updatedAt }: the items to list (newest first, at most 4).
export const NOTIFY_POPUP_STATE_EVENT = 'zq:notify-popup-state'
// popup -> main, no payload: the popup's page listens and may be shown.
export const NOTIFY_POPUP_READY_EVENT = 'zq:notify-popup-ready'
// popup -> main, { hovered: boolean }: the pointer came onto or left the popup.
export const NOTIFY_POPUP_HOVER_EVENT = 'zq:notify-popup-hover'
// popup -> main, no payload: "忽略全部", every item goes.
export const DISMISS_NOTIFY_POPUP_EVENT = 'zq:dismiss-notify-popup'
// popup -> main (bus; also a window event of main), { conversationId, targetType,
// targetValue }: the user chose a row. targetType "platform-notice" with targetValue
// "provider-hall" (the provider order hall) or "platform" (the chats section on its
// "平台通知" entry), "contact-panel" with "blacklist" or "follows", else "conversation"
// with the conversation id. The workspace opens the target and then dismisses that
// conversation's item.
export const OPEN_NOTIFY_CONVERSATION_EVENT = 'zq:open-notify-conversation'
// Recording devices (window event and bus each):
// { microphoneId }: the settings pane chose the preferred recording microphone ("" is
// the system default); every window's copy stores it.
export const AUDIO_RECORDING_DEVICE_SETTINGS_UPDATED_EVENT = 'zq:audio-recording-device-settings-updated'
// The device catalog { microphones: [{ deviceId, label }], defaultMicrophoneId, refreshedAt }:
// the main window enumerated the microphones.
export const AUDIO_RECORDING_DEVICE_CATALOG_UPDATED_EVENT = 'zq:audio-recording-device-catalog-updated'
// {}: the settings pane asks the main window to enumerate again.
export const AUDIO_RECORDING_DEVICE_CATALOG_REFRESH_REQUESTED_EVENT = 'zq:audio-recording-device-catalog-refresh-requested'

// ---- the workspace shell's requests (window events; the workspace of the main window
// handles them) ----

// { orderId }: open the order customer-service workbench on that order. A user without
// the order role is let in for this visit only.
export const OPEN_WORKBENCH_ORDER_EVENT = 'zq:open-workbench-order'

// The HR workbench's focus target (an object the workbench reads, or nothing).
export const OPEN_HR_WORKBENCH_EVENT = 'zq:open-hr-workbench'

// { section?, tab?, contractView?, contractNo?, badgeId?, identityPending? }: open the provider desk
// ("badges" with `badgeId` opens that badge in the centre);
// `identityPending` lets in a provider whose identity the server has not confirmed yet.
export const OPEN_PROVIDER_DESK_EVENT = 'zq:open-provider-desk'

// Window event, { action: "recharge" | "withdraw" | null }: the "me" section opens the
// wallet with that first action (the market's wallet chip).
export const OPEN_WALLET_EVENT = 'zq:open-wallet'

// No payload: the "me" section opens as the side navigation opens it (one's own row in
// the user search).
export const OPEN_ME_EVENT = 'zq:open-me'

// No payload: the "me" section opens its orders tab, or the provider onboarding.
export const OPEN_MY_ORDERS_EVENT = 'zq:open-my-orders'
export const OPEN_PROVIDER_ONBOARDING_EVENT = 'zq:open-provider-onboarding'

// Window event, { orderId?, notice? }: service orders changed (placed, paid, cancelled,
// reviewed here, or, with `notice`, told by an order group's progress card or a platform
// notice); views with orders or order counts reload them.
export const SERVICE_ORDERS_CHANGED_EVENT = 'zq:service-orders-changed'

// Window event, no payload: a quote or consultation changed (sent, paid, withdrawn, received,
// ended); quote lists and the chat's quote card states load again.
export const ORDER_QUOTES_CHANGED_EVENT = 'zq:order-quotes-changed'

// The peer's chat user id (text), or { userID }: open the one-to-one chat; or
// { conversationId, messageId?, keyword? }: open that conversation (at that message).
export const OPEN_C2C_EVENT = 'zq:open-c2c'

// Window event, { userId (chat id), anchorEl?, preferredPlacement? ("left" | "right"),
// topBoundary?, bottomBoundary? (elements), mention? (function taking { userId, label }) }:
// rows and bubbles ask for a user's floating profile card; without an anchor it is centred;
// with `mention` (a group member the user may mention) the card offers "@TA".
export const OPEN_USER_PROFILE_EVENT = 'zq:open-user-profile'

// Window event, { scope? ("all", "masters", "users", "groups", "messages", "community"),
// conversationId?, conversationTitle? }: opens the global search in that scope, or, with
// a conversation, the search in its messages.
export const OPEN_GLOBAL_SEARCH_EVENT = 'zq:open-global-search'

// Window event, no payload: the "+" menu of the chats or contacts list asks for the find
// dialog ("找人 / 找群"); the contacts area's overlay shows it.
export const OPEN_FIND_DIALOG_EVENT = 'zq:open-find-dialog'

// { item }: open the mini programs section on that item.
export const OPEN_MINI_PROGRAM_EVENT = 'zq:open-mini-program'

// { packId }: open the emoji center's store on that pack (a store sticker's "添加表情").
export const OPEN_EMOJI_PACK_EVENT = 'zq:open-emoji-pack'

// Bus event, { enabled }: the main window's youth-mode status changed; popups, which
// run no youth-mode service, follow it.
export const MINOR_MODE_STATUS_EVENT = 'zq:minor-mode-status'

// Bus event, {}: a popup asks the main window to show its youth-mode page.
export const MINOR_MODE_OPEN_REQUEST_EVENT = 'zq:minor-mode-open-request'

// false for the silent check after start, anything else for one the user asked for.
export const REQUEST_UPDATE_CHECK_EVENT = 'zq:request-update-check'

// Window event, { scopes, delay }: the contacts views reload those lists ("friends",
// "blocks", "groups"; no scopes: the panel in view) `delay` ms later. Read it with
// contactRefreshRequest, which also takes the older { friends, blocks, groups } booleans.
export const CONTACT_REFRESH_REQUESTED_EVENT = 'zq:contact-refresh-requested'
export const CONTACT_REFRESH_SCOPES = Object.freeze(['friends', 'blocks', 'groups'])

export function contactRefreshRequest(detail) {
  const source = detail && typeof detail === 'object' ? detail : {}
  const listed = Array.isArray(source.scopes) ? source.scopes : CONTACT_REFRESH_SCOPES.filter((scope) => source[scope] === true)
  const delay = Number(source.delay)
  return { scopes: CONTACT_REFRESH_SCOPES.filter((scope) => listed.includes(scope)), delay: Number.isFinite(delay) && delay > 0 ? delay : 0 }
}

// Raises a window event in this page.
export function raisePageEvent(event, detail) {
  window.dispatchEvent(detail === undefined ? new Event(event) : new CustomEvent(event, { detail }))
}

// Raises a window event in this page and, inside the shell, the same event with the same
// payload on the bus to every window. A failed emit is not reported: this page has it.
export function broadcastEvent(event, payload) {
  raisePageEvent(event, payload)
  if (!isDesktopShell()) return
  emit(event, payload).catch(() => {})
}

// Hears `event` both ways a broadcast arrives: as a window event of this page (`detail`)
// and, inside the shell, from the other windows (`payload`). Returns the remover; one
// called before the bus registration settles still removes it.
export function listenBroadcast(event, receive) {
  const onWindowEvent = (e) => receive(e.detail)
  window.addEventListener(event, onWindowEvent)
  let stopped = false
  let unlisten = null
  if (isDesktopShell()) {
    listen(event, (e) => receive(e?.payload))
      .then((stop) => (stopped ? stop() : (unlisten = stop)))
      .catch(() => {})
  }
  return () => {
    stopped = true
    window.removeEventListener(event, onWindowEvent)
    unlisten?.()
  }
}

// The community's window events:
// a moment (its record): views showing a copy replace it.
export const COMMUNITY_MOMENT_UPDATED_EVENT = 'zq:community-moment-updated'
// the moment id: views showing it drop it.
export const COMMUNITY_MOMENT_DELETED_EVENT = 'zq:community-moment-deleted'
// a pane view ({ kind: "feed" | "mine" | "clips" } or { kind: "user", userId, displayName }):
// the workspace opens the community section with it.
export const OPEN_COMMUNITY_EVENT = 'zq:open-community'
// { userId, anchorEl }: the workspace opens that user's profile card to the element's right.
export const OPEN_COMMUNITY_USER_PROFILE_EVENT = 'zq:open-community-user-profile'
// a moment with an id: the chat's share dialog sends it as a card.
export const SHARE_COMMUNITY_MOMENT_EVENT = 'zq:share-community-moment'

// The forward dialog's openers besides the shares above; the workspace runs the picker:
// { messages, title } from the conversation view (title: the open conversation's),
export const FORWARD_MESSAGES_EVENT = 'zq:forward-messages'
// { favorites } from the favorites section.
export const FORWARD_FAVORITE_EVENT = 'zq:forward-favorite'
