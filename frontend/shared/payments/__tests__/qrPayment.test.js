// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { useQrPayment } from '../qrPayment.js'

const texts = { noQr: 'no code', qrFailed: 'draw failed', pending: 'still pending', status: (status) => `odd ${status}`, checkFailed: 'check failed' }

function session({ loadOrder = vi.fn(async () => ({ status: 'pending' })), drawQr = vi.fn(async (text) => `img:${text}`), waitFor } = {}) {
  return { qr: useQrPayment({ loadOrder, drawQr, texts, waitFor }), loadOrder, drawQr }
}

describe('useQrPayment', () => {
  it('draws the code of the created order and refuses an order without one in the caller words', async () => {
    const { qr } = session()
    await expect(qr.show({ orderNo: 'R1', qrCode: '', payPageUrl: '' })).rejects.toThrow('no code')
    expect(qr.order.value).toBe(null)
    await qr.show({ orderNo: 'R1', qrCode: '', payPageUrl: 'http://127.0.0.1/pay' })
    expect(qr.image.value).toBe('img:http://127.0.0.1/pay')
    const failing = session({ drawQr: vi.fn(async () => Promise.reject(new Error('canvas'))) }).qr
    await expect(failing.show({ orderNo: 'R2', qrCode: 'x' })).rejects.toThrow('draw failed')
  })

  it('closing stops the wait and still counts a payment made meanwhile', async () => {
    const waitFor = vi.fn(
      (order, signal) =>
        new Promise((resolve, reject) => signal.addEventListener('abort', () => reject(Object.assign(new Error('x'), { name: 'AbortError' })))),
    )
    const { qr, loadOrder } = session({ waitFor, loadOrder: vi.fn(async () => ({ orderNo: 'R1', status: 'paid' })) })
    await qr.show({ orderNo: 'R1', qrCode: 'x' })
    const waiting = qr.wait()
    expect(await qr.close()).toMatchObject({ status: 'paid' })
    expect(await waiting).toEqual({ aborted: true })
    expect(loadOrder).toHaveBeenCalledWith('R1')
  })

  it('a lost check on close reads as not paid', async () => {
    const { qr } = session({ loadOrder: vi.fn(async () => Promise.reject(new Error('offline'))) })
    await qr.show({ orderNo: 'R1', qrCode: 'x' })
    expect(await qr.close()).toBe(null)
  })

  it.each([
    ['paid', { status: 'paid' }, { paid: { status: 'paid' } }],
    ['pending', { status: 'pending' }, { message: 'still pending' }],
    ['another state', { status: 'closed' }, { message: 'odd closed' }],
    ['a failed check', new Error(''), { message: 'check failed' }],
  ])('re-checks: %s', async (_, answer, outcome) => {
    const { qr } = session({ loadOrder: vi.fn(async () => (answer instanceof Error ? Promise.reject(answer) : answer)) })
    await qr.show({ orderNo: 'R1', qrCode: 'x' })
    expect(await qr.recheck()).toEqual(outcome)
  })

  it('one re-check at a time, none without an order', async () => {
    let answer
    const { qr, loadOrder } = session({ loadOrder: vi.fn(() => new Promise((resolve) => (answer = resolve))) })
    expect(await qr.recheck()).toBe(null)
    await qr.show({ orderNo: 'R1', qrCode: 'x' })
    const first = qr.recheck()
    expect(await qr.recheck()).toBe(null)
    answer({ status: 'pending' })
    expect(await first).toEqual({ message: 'still pending' })
    expect(loadOrder).toHaveBeenCalledTimes(1)
  })
})
