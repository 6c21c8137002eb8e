// @vitest-environment node
// One request id per pending gift purchase: kept across an unknown outcome (asked again
// at once, then left for the next try, refused retries included), renewed once it is paid.
import { describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { createGiftPurchases } from '../giftPurchases.js'
import { openOrderGiftPicker } from '../orderGifts.js'
import { UNKNOWN_OUTCOME_MESSAGE, paymentOutcomeUnknown } from '../giftRepository.js'

const ROSE_TO_U2 = { giftId: '1', receiverImUserId: 'u2', quantity: 1, conversationId: 'c2c_u2' }
const unknown = () => Object.assign(new ApiError(UNKNOWN_OUTCOME_MESSAGE), { outcomeUnknown: true })
const refused = () => new ApiError('资金密码错误', 500)

function purchases() {
  let next = 0
  return createGiftPurchases({ newRequestId: () => `r${++next}` })
}

// Runs one purchase whose attempts answer `outcomes` in turn ('paid', 'unknown', 'refused');
// gives the request ids the attempts carried and how it ended.
async function run(book, outcomes, purchase = ROSE_TO_U2) {
  const ids = []
  const attempt = vi.fn(async (requestId) => {
    ids.push(requestId)
    const outcome = outcomes[ids.length - 1]
    if (outcome === 'unknown') throw unknown()
    if (outcome === 'refused') throw refused()
    return { giftNo: `G-${requestId}` }
  })
  const ended = await book.pay(purchase, attempt).then(
    (result) => result.giftNo,
    (error) => (error.outcomeUnknown ? 'unknown' : 'refused'),
  )
  return { ids, ended }
}

describe('gift purchases', () => {
  it.each([
    // Each row: the tries a user makes (each a list of attempt outcomes), the ids sent, the ends.
    ['a lost answer asked again at once under the same id', [['unknown', 'paid']], [['r1', 'r1']], ['G-r1']],
    ['still unknown: the next try keeps the id', [['unknown', 'unknown'], ['paid']], [['r1', 'r1'], ['r1']], ['unknown', 'G-r1']],
    ['a decided refusal: the next try is a new purchase', [['refused'], ['paid']], [['r1'], ['r2']], ['refused', 'G-r2']],
    ['paid: the next gift is a new purchase', [['paid'], ['paid']], [['r1'], ['r2']], ['G-r1', 'G-r2']],
    // The refusal answered the retry (a wrong password, say): the first attempt may be paid.
    ['unknown, then refused: the id stays for the next try', [['unknown', 'refused'], ['paid']], [['r1', 'r1'], ['r1']], ['refused', 'G-r1']],
  ])('%s', async (_, tries, expectedIds, expectedEnds) => {
    const book = purchases()
    const runs = []
    for (const outcomes of tries) runs.push(await run(book, outcomes))
    expect(runs.map((r) => r.ids)).toEqual(expectedIds)
    expect(runs.map((r) => r.ended)).toEqual(expectedEnds)
  })

  it('keeps a pending id to its own gift, receiver, count and conversation', async () => {
    const book = purchases()
    await run(book, ['unknown', 'unknown'])
    const others = [
      { ...ROSE_TO_U2, giftId: '2' },
      { ...ROSE_TO_U2, receiverImUserId: 'u3' },
      { ...ROSE_TO_U2, quantity: 2 },
      { ...ROSE_TO_U2, conversationId: 'group_g1' },
    ]
    const ids = []
    for (const other of others) ids.push((await run(book, ['paid'], other)).ids[0])
    expect(ids).toEqual(['r2', 'r3', 'r4', 'r5'])
    expect((await run(book, ['paid'])).ids).toEqual(['r1'])
  })
})

describe('payment outcome', () => {
  it.each([
    ['the client timed out', Object.assign(new Error('timeout of 20000ms exceeded'), { code: 'ECONNABORTED' }), true],
    ['the connection was lost', Object.assign(new Error('Network Error'), { code: 'ERR_NETWORK' }), true],
    ['a gateway failed', { message: 'Request failed with status code 502', response: { status: 502, data: '' } }, true],
    ['the server failed with an envelope', { response: { status: 500, data: '{"code":500,"msg":"服务器内部错误"}' } }, true],
    ['the service refused in its envelope', refused(), false],
    ['the request was refused', { response: { status: 400, data: '{"code":400,"msg":"参数错误"}' } }, false],
    ['the sign-in ran out', { response: { status: 401, data: '' } }, false],
  ])('%s: unknown %s', (_, error, expected) => {
    expect(paymentOutcomeUnknown(error)).toBe(expected)
  })
})

describe('the order gift', () => {
  it('keeps a gift whose answer was lost to its order when the picker is opened again', async () => {
    const repository = { sendForOrder: vi.fn().mockRejectedValueOnce(unknown()).mockResolvedValue({ giftName: '花' }) }
    let clock = 5000
    // Each opening: the picker closes at once, after the buyer tried the gift once.
    async function openAndSend(orderId) {
      let sent
      const picker = (request) => {
        sent = request.send({ id: 3 }, '135790').catch((error) => error)
        return Promise.resolve(null)
      }
      await openOrderGiftPicker({ orderId, receiverName: '阿飞' }, { repository, guard: { blocks: () => false }, now: () => clock++, picker })
      return sent
    }
    expect((await openAndSend('77')).outcomeUnknown).toBe(true)
    expect(await openAndSend('77')).toEqual({ giftName: '花' })
    await openAndSend('78')
    expect(repository.sendForOrder.mock.calls.map(([body]) => body.requestId)).toEqual(['order-77-5000', 'order-77-5000', 'order-78-5001'])
  })
})
