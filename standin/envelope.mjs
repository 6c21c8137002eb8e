// The marketplace's answer envelope {code, msg, data} and the failures that end a request.

export const ok = (data, msg = '操作成功') => ({ code: 200, msg, data })
export const fail = (code, msg) => ({ code, msg, data: null })

export const UNAUTHORIZED_MSG = '认证失败，无法访问系统资源'
export const BUSY_MSG = '服务繁忙，请稍后再试'

// A failure of the request itself: answered with this HTTP status, plain (never
// encrypted), as the real server answers errors.
export class StandinError extends Error {
  constructor(status, msg, code = status) {
    super(msg)
    this.status = status
    this.code = code
  }
}

export const badRequest = (msg) => new StandinError(400, msg)
export const tooLarge = () => new StandinError(413, '请求体过大')

// One wording for every field a request got wrong, so a test or a developer reading the
// answer sees which member it was.
export const fieldMessage = {
  missing: (field) => `缺少参数 ${field}`,
  extra: (field) => `不支持的参数 ${field}`,
  type: (field, type) => `参数 ${field} 应为 ${type}`,
  invalid: (field) => `参数 ${field} 无效`,
}

// JSON with BigInt members written as bare integer literals.
export function toJson(value) {
  return JSON.stringify(value, (_, v) => (typeof v === 'bigint' ? `\u0000big:${v}` : v)).replace(/"\\u0000big:(-?\d+)"/g, '$1')
}
