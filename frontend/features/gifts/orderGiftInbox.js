// The order gift inbox of providers: gifts buyers sent with an order review play the next
// time the client is in front. One refresh at a time (a request meanwhile makes it run
// one more pass), only with a stored access token and a visible page; failures are
// silent and the next focus tries again.
import { StorageKeys, storage } from '../../app/storage.js'
import { giftRepository } from './giftRepository.js'
import { playReward as queueReward } from './rewardQueue.js'
import { rewardVisualFromPayload } from './rewardVisuals.js'

export const ORDER_REVIEW_GIFT_BIZ_TYPE = 'ORDER_REVIEW_GIFT'
export const ORDER_GIFT_REFRESH_MIN_MS = 3000

export function orderGiftVisual(effect) {
  const visual = rewardVisualFromPayload(effect.customElemData)
  const sender = String(effect.senderName ?? '').trim() || '老板'
  const giftName = visual.name
  return {
    ...visual,
    headline: `${sender} 送你「${giftName}」`,
    subline: effect.rating > 0 ? `${effect.rating} 星好评 · 感谢你这一单的用心服务` : '感谢你这一单的用心服务',
  }
}

/**
 * deps: repository, playReward, hasAccessToken(), isHidden(), now(), target (window, for
 * focus) and doc (document, for visibility). Tests pass their own.
 */
export function createOrderGiftInbox(deps = {}) {
  const d = {
    repository: giftRepository,
    playReward: queueReward,
    hasAccessToken: () => Boolean((storage.get(StorageKeys.accessToken) ?? '').trim()),
    isHidden: () => typeof document !== 'undefined' && document.visibilityState === 'hidden',
    now: () => Date.now(),
    target: typeof window === 'undefined' ? null : window,
    doc: typeof document === 'undefined' ? null : document,
    ...deps,
  }
  const played = new Set()
  let running = null
  let again = false

  async function pass() {
    if (d.isHidden()) return
    const effects = await d.repository.pendingOrderEffects()
    const fresh = effects.filter((effect) => !played.has(effect.giftNo))
    if (fresh.length === 0 || !d.hasAccessToken()) return
    for (const effect of [...fresh].reverse()) d.playReward(orderGiftVisual(effect))
    for (const effect of fresh) played.add(effect.giftNo)
    await d.repository.markOrderEffectsShown(fresh.map((effect) => effect.giftNo))
  }

  function refresh() {
    if (!d.hasAccessToken()) return Promise.resolve()
    if (running) {
      again = true
      return running
    }
    running = (async () => {
      try {
        do {
          again = false
          try {
            await pass()
          } catch {
            // Silent: the next focus tries again.
          }
        } while (again)
      } finally {
        running = null
      }
    })()
    return running
  }

  function attach() {
    let last = d.now()
    void refresh()
    const onWake = () => {
      if (d.isHidden()) return
      if (d.now() - last < ORDER_GIFT_REFRESH_MIN_MS) return
      last = d.now()
      void refresh()
    }
    d.target?.addEventListener('focus', onWake)
    d.doc?.addEventListener('visibilitychange', onWake)
    return () => {
      d.target?.removeEventListener('focus', onWake)
      d.doc?.removeEventListener('visibilitychange', onWake)
    }
  }

  return { refresh, attach, clear: () => played.clear() }
}

const inbox = createOrderGiftInbox()
export const refreshOrderGiftEffects = () => inbox.refresh()
export const attachOrderGiftEffectInbox = () => inbox.attach()
export const clearOrderGiftEffects = () => inbox.clear()
