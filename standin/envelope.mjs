// The marketplace's answer envelope {code, msg, data} and the failures that end a request.

export const ok = (data, msg = '操作成功') => ({ code: 200, msg, data })
export const fail = (code, msg) => ({ code, msg, data: null })

export const UNAUTHORIZED_MSG = '认证失败，无法访问系统资源'
export const BUSY_MSG = '服务繁忙，请稍后再试'

// The one way a request is refused: thrown anywhere below a route and answered by the
// pipeline's error handler as {code, msg}. `status` 200 is a refusal the client reads from
// the envelope; any other is a failure of the request itself, answered with that HTTP
// status. Either goes out plain (never encrypted), as the real server answers errors.
export class Refusal extends Error {
  constructor(code, msg, status = 200) {
    super(msg)
    this.code = code
    this.status = status
  }
}

export const refuse = (code, msg) => {
  throw new Refusal(code, msg)
}
// A refusal with its own HTTP status; the envelope's code is that status unless given. It
// goes out plain, as a transport-level answer does, even when the request asked for an
// encrypted one; the envelope refusals above are encrypted like any other answer.
export const httpRefusal = (status, msg, code = status) => Object.assign(new Refusal(code, msg, status), { plain: true })
export const badRequest = (msg) => httpRefusal(400, msg)
export const tooLarge = () => httpRefusal(413, '请求体过大')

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
