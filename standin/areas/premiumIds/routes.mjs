// Premium ids of the caller's own account: the store's configuration and pages, the
// purchase history, and the purchase, charged from the consumption account of the wallet
// ledger and taken once per caller and request id. The purchase carries the fund
// password: it comes encrypted and is never logged.
import { WalletState, fundPasswordRefusal } from '../wallet/service.mjs'
import { centsText, page, serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { noQuery, object, requestId } from '../../schema.mjs'

export const YOUTH_PREMIUM_REFUSAL = '青少年模式下暂不支持购买靓号'

const pageQuery = {
  pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' },
  pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
}
const storeQuery = object({ ...pageQuery, premiumLevel: { enum: ['S', 'A', 'B'] }, username: { type: 'string', maxLength: 20, pattern: '^[0-9]*$' } })
const purchaseBody = object({ poolId: { type: 'string', pattern: '^[0-9]{1,12}$' }, fundPassword: { type: 'string', maxLength: 32 }, requestId }, [
  'poolId',
  'fundPassword',
  'requestId',
])

const wireEntry = ({ id, number, level, priceCents }) => ({
  id,
  username: number,
  digitLen: number.length,
  premiumLevel: level,
  premiumPrice: centsText(priceCents),
})

// Both spellings of a record: clients read either.
const wirePurchase = ({ id, number, oldNumber, level, priceCents, purchasedAt }) => ({
  id,
  username: number,
  oldUsername: oldNumber,
  premiumLevel: level,
  premiumPrice: centsText(priceCents),
  value: number,
  oldValue: oldNumber,
  level,
  price: centsText(priceCents),
  purchaseTime: serverTimeText(purchasedAt),
})

export default async function premiumIdRoutes(app, { state }) {
  const purchaseEnabled = () => state.appSettings.current.features.premiumIdPurchaseEnabled === true
  const premiumIds = state.premiumIds

  app.get('/app/premiumId/config', route('premiumId.config', { querystring: noQuery }), async () =>
    ok({ purchaseEnabled: purchaseEnabled(), configVersion: 1 }),
  )

  app.get('/app/premiumId/store/page', route('premiumId.store', { querystring: storeQuery }), async (request) => {
    const { premiumLevel, username } = request.query
    const rows = premiumIds
      .available()
      .filter((entry) => !premiumLevel || entry.level === premiumLevel)
      .filter((entry) => !username || entry.number.includes(username))
    return ok(page(rows.map(wireEntry), request.query))
  })

  app.get('/app/premiumId/my/purchases/page', route('premiumId.purchases', { querystring: object(pageQuery) }), async (request) =>
    ok(page(premiumIds.purchases(request.account).toReversed().map(wirePurchase), request.query)),
  )

  app.post('/app/premiumId/purchase', route('premiumId.purchase', { body: purchaseBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { poolId, fundPassword, requestId: id } = request.body
    if (!purchaseEnabled()) throw new Refusal(500, '靓号购买暂未开放')
    if (state.youth.restricted(account)) throw new Refusal(500, YOUTH_PREMIUM_REFUSAL)
    const wallet = state.security.wallet(account)
    if (state.appSettings.current.features.walletEnabled !== true || wallet.walletStatus !== WalletState.active)
      throw new Refusal(500, '请先开通钱包并设置资金密码')
    const wrongPassword = fundPasswordRefusal(state, account, fundPassword)
    if (wrongPassword) throw new Refusal(500, wrongPassword)
    const earlier = state.wallet.earlier(account, 'premiumId', id)
    if (earlier) return earlier.fingerprint === poolId ? earlier.envelope : fail(409, '该请求编号已用于另一笔操作')

    const entry = premiumIds.entry(poolId)
    if (!entry || entry.soldTo !== null) throw new Refusal(500, '该靓号已被购买或已下架')
    if (state.accounts.list().some((other) => other !== account && other.username === entry.number)) throw new Refusal(500, '该靓号已被使用')
    const debit = state.wallet.post(account, {
      changeCents: -entry.priceCents,
      bizType: 'premium_id_purchase',
      bizId: entry.id,
      remark: `购买靓号 ${entry.number}`,
    })
    if (!debit) throw new Refusal(500, '金豆余额不足，请先充值')
    const oldNumber = account.username
    const record = premiumIds.sell(account, entry, oldNumber)
    account.username = entry.number
    account.premiumLevel = entry.level
    const envelope = ok(
      { username: record.number, oldUsername: oldNumber, premiumLevel: record.level, balance: centsText(debit.afterCents) },
      `已更换为 ${record.number}`,
    )
    state.wallet.remember(account, 'premiumId', id, poolId, envelope)
    return envelope
  })
}
