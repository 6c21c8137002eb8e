// The floating profile card's state: which user, the model as it loads (relation,
// public record, chat profile; each may fail alone), and what its buttons do. Only the
// newest opening is shown.
import { shallowRef } from 'vue'
import { CONTACT_REFRESH_REQUESTED_EVENT, OPEN_C2C_EVENT, OPEN_COMMUNITY_EVENT, REPORT_DIALOG_OPEN_EVENT, raisePageEvent } from '../../../app/events.js'
import { toast } from '../../../app/ui/toast.js'
import { isOfficialAccount } from '../../../session/chat/chatAccounts.js'
import { imService } from '../../../session/chat/imService.js'
import { conversationsRepository, listRelations } from '../../conversations/index.js'
import { contactsRepository } from '../contactsRepository.js'
import { UNKNOWN_USER, profileCardModel } from '../profileCard.js'

export const FOLLOW_REFRESH_DELAY_MS = 80

export function useProfileCard({
  relations = listRelations,
  repository = conversationsRepository,
  users = contactsRepository,
  chat = imService,
  raise = raisePageEvent,
} = {}) {
  const shown = shallowRef(null) // { userId, anchorEl, preferredPlacement, topBoundary, bottomBoundary }
  const card = shallowRef(null)
  const loading = shallowRef(false)
  const busy = shallowRef(false)
  const confirmingUnfollow = shallowRef(false)
  let generation = 0

  const settle = (promise) => promise.then((value) => value ?? null).catch(() => null)

  async function load(userId) {
    const mine = ++generation
    loading.value = true
    const self = userId === chat.getLoginUserId?.()
    const [relation, user, profiles] = await Promise.all([
      self ? null : settle(relations.relationOf(userId)),
      settle(users.queryUser({ id: userId })),
      settle(chat.getUserProfiles([userId])),
    ])
    if (mine !== generation) return
    card.value = profileCardModel(userId, {
      relation,
      user,
      profile: profiles?.[0] ?? null,
      self,
      official: isOfficialAccount(userId) || relation?.official === true,
    })
    loading.value = false
  }

  function open(detail) {
    const userId = String(detail?.userId ?? '').trim()
    if (!userId) return
    confirmingUnfollow.value = false
    shown.value = {
      userId,
      anchorEl: detail.anchorEl instanceof Element ? detail.anchorEl : null,
      preferredPlacement: detail.preferredPlacement === 'left' ? 'left' : 'right',
      topBoundary: detail.topBoundary instanceof Element ? detail.topBoundary : null,
      bottomBoundary: detail.bottomBoundary instanceof Element ? detail.bottomBoundary : null,
      // Given by a group's message list when the user may mention the member.
      mention: typeof detail.mention === 'function' ? detail.mention : null,
    }
    card.value = profileCardModel(userId, { relation: relations.cached(userId), self: userId === chat.getLoginUserId?.() })
    load(userId)
  }

  function close() {
    generation += 1
    shown.value = null
    card.value = null
    confirmingUnfollow.value = false
  }

  // The relation after an action, then the lists that show it.
  async function afterRelation(record) {
    if (record) card.value = { ...card.value, following: record.following, followedBy: record.followedBy, mutual: record.mutual, isBlocked: record.blocked }
    if (shown.value) relations.reloadRelation(shown.value.userId).catch(() => null)
    raisePageEvent(CONTACT_REFRESH_REQUESTED_EVENT, { scopes: ['friends', 'blocks'], delay: FOLLOW_REFRESH_DELAY_MS })
  }

  async function act(run, success) {
    if (busy.value || !card.value) return
    busy.value = true
    try {
      await afterRelation(await run(card.value.serverUserId))
      toast.success(success)
    } catch (error) {
      toast.error(error?.message || '操作失败')
    } finally {
      busy.value = false
    }
  }

  function primary() {
    if (!card.value) return
    if (card.value.isBlocked) return act((id) => repository.unblock(id), '已移出黑名单')
    raise(OPEN_C2C_EVENT, { userID: card.value.userId })
    close()
  }
  function secondary() {
    if (!card.value) return
    if (card.value.following) confirmingUnfollow.value = true
    else act((id) => repository.follow(id), '已关注')
  }
  async function unfollow() {
    await act((id) => repository.unfollow(id), '已取消关注')
    confirmingUnfollow.value = false
  }
  function report() {
    if (!card.value) return
    raisePageEvent(REPORT_DIALOG_OPEN_EVENT, { sceneType: 'USER_DETAIL', targetPublicUserId: card.value.tovelId, targetDisplayName: card.value.name })
  }

  // "我的社区主页" / "TA 的社区主页": the community's view of that user (by the server's id,
  // known once the card has loaded), and the card closes.
  function openCommunity() {
    const model = card.value
    if (!model || (!model.self && !model.serverUserId)) return
    raise(OPEN_COMMUNITY_EVENT, model.self ? { kind: 'mine' } : { kind: 'user', userId: model.serverUserId, displayName: model.name })
    close()
  }

  // "@TA": the mention goes to the opener's composer, labelled with the member's name.
  function mention() {
    const model = card.value
    const insert = shown.value?.mention
    if (!model || !insert) return
    insert({ userId: model.userId, label: model.name && model.name !== UNKNOWN_USER ? model.name : '群成员' })
    close()
  }

  return { shown, card, loading, busy, confirmingUnfollow, open, close, primary, secondary, unfollow, report, openCommunity, mention }
}
