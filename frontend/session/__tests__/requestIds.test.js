// @vitest-environment node
// The request id kept across an unknown outcome and dropped once an answer came.
import { describe, expect, it } from 'vitest'
import { createRequestIdKeeper, moneyMoves, newRequestId, newRequestUuid } from '../requestIds.js'

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/
const lost = Object.assign(new Error('网络异常'), { outcomeUnknown: true })
const refused = Object.assign(new Error('资金密码错误'), { outcomeUnknown: false })

function keeper() {
  let next = 0
  return createRequestIdKeeper(() => `r${++next}`)
}

describe('request ids', () => {
  it('makes ids of the prefix, the time and 8 hex digits', () => {
    expect(newRequestId('tr', { now: () => 1700000000000, random: (bytes) => bytes.fill(171) })).toBe('tr1700000000000abababab')
    expect(newRequestId('tr')).toMatch(/^tr\d{13}[0-9a-f]{8}$/)
  })

  it('makes version 4 UUIDs, from random bytes where the context offers no randomUUID', () => {
    expect(newRequestUuid()).toMatch(UUID)
    expect(newRequestUuid()).not.toBe(newRequestUuid())
    const fallback = newRequestUuid({ uuid: null, random: (bytes) => bytes.fill(255) })
    expect(fallback).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff')
    expect(newRequestUuid({ uuid: null })).toMatch(UUID)
  })

  it.each([
    // What ended the first attempt, and whether the second carries the same id.
    ['a lost answer', lost, 'r1'],
    ['a refusal', refused, 'r2'],
    ['a success', null, 'r2'],
    ['a failure with no verdict on the outcome', new Error('x'), 'r2'],
  ])('after %s the next attempt carries %s', (_, error, second) => {
    const ids = keeper()
    expect(ids.id).toBe('r1')
    expect(ids.id).toBe('r1')
    ids.settle(error)
    expect(ids.id).toBe(second)
  })

  it('keeps the id of an attempt whose outcome is unknown through refused retries, until a success', async () => {
    const ids = keeper()
    const answers = [lost, refused, refused, null]
    const sent = []
    for (const answer of answers) {
      await ids
        .run(
          't',
          async (requestId) => {
            sent.push(requestId)
            if (answer) throw answer
          },
          { details: { amountCents: 100 } },
        )
        .catch(() => {})
      if (answer === refused) expect(ids.pending('t')?.requestId).toBe('r1')
    }
    expect(sent).toEqual(['r1', 'r1', 'r1', 'r1'])
    expect([ids.pendingAll(), ids.idFor('t')]).toEqual([[], 'r2'])
  })

  it('keeps one id per key, and reset drops them all', () => {
    const ids = keeper()
    expect([ids.idFor('7'), ids.idFor('8'), ids.idFor('7')]).toEqual(['r1', 'r2', 'r1'])
    ids.settle(lost, '7')
    ids.settle(null, '8')
    expect([ids.idFor('7'), ids.idFor('8')]).toEqual(['r1', 'r3'])
    ids.reset()
    expect(ids.idFor('7')).toBe('r4')
  })

  it('runs an attempt again at once under the same id while the outcome is unknown', async () => {
    const ids = keeper()
    const sent = []
    const attempt = async (requestId) => {
      sent.push(requestId)
      if (sent.length < 3) throw lost
      return 'paid'
    }
    await expect(ids.run('g', attempt, { retries: 1 })).rejects.toBe(lost)
    await expect(ids.run('g', attempt, { retries: 1 })).resolves.toBe('paid')
    await expect(ids.run('g', async (requestId) => requestId)).resolves.toBe('r2')
    expect(sent).toEqual(['r1', 'r1', 'r1'])
  })

  it('keeps an attempt whose outcome is unknown with what it asked, until an answer settles it', async () => {
    const ids = keeper()
    await expect(ids.run('100', () => Promise.reject(lost), { details: { amountCents: 100 } })).rejects.toBe(lost)
    await expect(ids.run('200', () => Promise.reject(refused), { details: { amountCents: 200 } })).rejects.toBe(refused)
    expect(ids.pendingAll()).toEqual([{ key: '100', requestId: 'r1', details: { amountCents: 100 } }])
    expect([ids.pending('100')?.requestId, ids.pending('200')]).toEqual(['r1', null])
    await ids.run('100', async () => 'done')
    expect(ids.pendingAll()).toEqual([])
  })

  it('gives each kind and account of money move one keeper for the window', () => {
    const transfers = moneyMoves('transfer', { account: 'u1', makeId: () => 'first' })
    expect(moneyMoves('transfer', { account: 'u1' })).toBe(transfers)
    expect(moneyMoves('transfer', { account: 'u2' })).not.toBe(transfers)
    expect(moneyMoves('withdraw', { account: 'u1' })).not.toBe(transfers)
    expect(transfers.id).toBe('first')
  })
})
