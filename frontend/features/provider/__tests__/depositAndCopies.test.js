// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { useContractCopies } from '../composables/useContractCopies.js'
import { DepositPayText, useDepositPay } from '../composables/useDepositPay.js'

const notify = () => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() })
const ORDER = { paymentRequired: true, orderNo: 'D17000000000001', channel: 'alipay', amountCents: 100_000, qrCode: '', payPageUrl: 'http://127.0.0.1:1/pay/x' }

function payment(states, { channels = [{ code: 'wechat' }, { code: 'alipay' }], created = ORDER, clock } = {}) {
  const repository = {
    payChannels: vi.fn(async () => channels),
    createPayment: vi.fn(async () => created),
    paymentState: vi.fn(async () => states.shift() ?? { status: 'pending' }),
  }
  const told = notify()
  const time = clock ?? { now: 0 }
  const pay = useDepositPay({
    repository,
    notify: told,
    drawQr: async (text) => `qr:${text}`,
    contractNo: 'HT1',
    waitOptions: { intervalMs: 0, timeoutMs: 10, now: () => (time.now += 4) },
  })
  return { pay, repository, told }
}

describe('paying a deposit', () => {
  it('puts the preferred channel first, and says how much came back when paid beyond the due', async () => {
    const { pay, repository } = payment([{ status: 'pending' }, { status: 'paid', excessCents: 2050 }])
    expect(await pay.load()).toBe(true)
    expect(pay.channel.value).toBe('alipay')
    expect(await pay.submit('246810')).toBe('保证金已缴纳，其中 20.50 已无需缴纳，退回收益账户')
    expect(repository.createPayment).toHaveBeenCalledWith({ contractNo: 'HT1', payChannel: 'alipay', fundPassword: '246810' })
    expect(pay.qrImage.value).toBe('qr:http://127.0.0.1:1/pay/x')
  })

  it('stays open with a manual check when the order is still pending at the time limit', async () => {
    const { pay } = payment([])
    await pay.load()
    expect(await pay.submit('246810')).toBe(null)
    expect(pay.phase.value).toBe('timeout')
    expect(pay.error.value).toBe(DepositPayText.pending)
    expect(await pay.recheck()).toBe(null)
    expect(pay.error.value).toBe(DepositPayText.pending)
  })

  it.each([
    ['paid meanwhile', { status: 'paid', excessCents: 0 }, '保证金已缴纳', null],
    ['not paid', { status: 'pending' }, null, DepositPayText.cancelled],
  ])('checks once more on close: %s', async (_, last, settled, info) => {
    const { pay, told, repository } = payment([])
    await pay.load()
    await pay.submit('246810')
    repository.paymentState.mockResolvedValueOnce(last)
    expect(await pay.close()).toBe(settled)
    expect(told.info.mock.calls.map(([text]) => text)).toEqual(info ? [info] : [])
  })

  it.each([
    ['no channels', { channels: [] }, false, DepositPayText.noChannel],
    ['nothing due', { created: { ...ORDER, paymentRequired: false } }, DepositPayText.notRequired, null],
    ['no QR and no page', { created: { ...ORDER, payPageUrl: '', qrCode: '' } }, null, DepositPayText.noQr],
  ])('%s', async (_, options, outcome, text) => {
    const { pay, told } = payment([], options)
    if (!(await pay.load())) {
      expect(outcome).toBe(false)
      expect(told.warning).toHaveBeenCalledWith(text)
      return
    }
    expect(await pay.submit('246810')).toBe(outcome)
    if (text) expect(pay.error.value).toBe(text)
  })

  it('reports a closed order', async () => {
    const { pay } = payment([{ status: 'closed' }])
    await pay.load()
    expect(await pay.submit('246810')).toBe(null)
    expect(pay.error.value).toBe(DepositPayText.closed)
  })
})

describe('contract copies', () => {
  const file = (name, size = 10, type = 'image/png') => ({ name, size, type })
  it('takes images and PDFs up to nine, each at most 20 MiB, skipping duplicates, one upload at a time', async () => {
    let running = 0
    let most = 0
    const upload = vi.fn(async (f) => {
      running += 1
      most = Math.max(most, running)
      await Promise.resolve()
      running -= 1
      return { ossId: `id-${f.name}`, url: `https://files/${f.name}` }
    })
    const told = notify()
    const copies = useContractCopies({ upload, notify: told })
    await copies.add([
      file('a.png'),
      file('a.png'),
      file('b.pdf', 10, ''),
      file('c.exe', 10, 'application/x-msdownload'),
      file('big.jpg', 20 * 1024 * 1024 + 1),
    ])
    expect(copies.ossIds.value).toEqual(['id-a.png', 'id-b.pdf'])
    expect(most).toBe(1)
    expect(told.warning.mock.calls.map(([text]) => text)).toEqual(['只能上传合同照片或 PDF 文件', '单个合同文件不能超过 20MB（20 MB）'])
    await copies.add(Array.from({ length: 9 }, (_, i) => file(`p${i}.png`)))
    expect(copies.items.value).toHaveLength(9)
    expect(told.warning).toHaveBeenLastCalledWith('申请人合同副本最多添加 9 个附件')
  })

  it('refuses to submit while uploading or empty', async () => {
    let release
    const copies = useContractCopies({ upload: () => new Promise((resolve) => (release = resolve)), notify: notify() })
    expect(copies.submitRefusal()).toBe('请先添加合同副本')
    const done = copies.add([{ name: 'a.png', size: 1, type: 'image/png' }])
    await Promise.resolve()
    expect(copies.submitRefusal()).toBe('附件仍在上传，请稍候再提交')
    release({ ossId: '1', url: 'https://files/a.png' })
    await done
    expect(copies.submitRefusal()).toBe('')
  })
})
