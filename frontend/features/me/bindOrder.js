// Binding an order bought outside the platform: the typed number made ready to send, and
// the notices for an order someone else claimed or that was cancelled. Pure.
export const ORDER_NUMBER_MAX = 64
const ORDER_NUMBER = /^[A-Za-z0-9_-]{4,64}$/

export const BindTexts = Object.freeze({
  empty: '请填写订单号',
  format: '订单号格式不正确，请从订单详情中复制完整单号',
  bound: '已绑定，订单已关联到你的账号',
  failed: '绑定第三方订单失败',
})

// { value } with every white space taken out, or { error }.
export function normalizeOrderNumber(input) {
  const value = String(input ?? '').replace(/\s+/g, '')
  if (!value) return { error: BindTexts.empty }
  if (!ORDER_NUMBER.test(value)) return { error: BindTexts.format }
  return { value }
}

const NOTICES = [
  {
    match: '已被其他账号认领',
    title: '该订单已被认领',
    paragraphs: ['这个订单已经关联到其他平台账号。', '请先核对订单号是否填写正确；确认无误的话，请联系下单时对接的客服，提供下单截图申请核实。'],
  },
  {
    match: '第三方订单已取消',
    title: '该订单已取消',
    paragraphs: ['这个订单在平台上已被取消。', '如果你刚下单，可能是客服正在重新录入，请稍后再试；仍有疑问请联系下单时对接的客服确认。'],
  },
]

// The notice for a failure's text, or null (a toast then).
export function bindFailureNotice(message) {
  const found = NOTICES.find((notice) => String(message ?? '').includes(notice.match))
  return found ? { title: found.title, paragraphs: found.paragraphs } : null
}
