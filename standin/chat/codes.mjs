// The chat service's error codes: the SDK's numbers where the client reads them, with the
// message the service answers.
export const CODES = Object.freeze({
  SIG_EXPIRED: 70001,
  SIG_EMPTY: 70002,
  SIG_INVALID: 70003,
  NOT_LOGGED_IN: 6014,
  BAD_FRAME: 2801,
  UNKNOWN_OP: 2802,
  BAD_PARAMS: 2803,
  RATE_LIMITED: 2996,
  INTERNAL: 2999,
  PEER_NOT_FOUND: 20003,
  IN_BLACKLIST: 20007,
  SENDER_MUTED: 20012,
  REVOKE_TIME_LIMIT: 20016,
  MESSAGE_NOT_FOUND: 20022,
  MESSAGE_REVOKED: 20023,
  NOT_MEMBER: 10007,
  // The SDK's "no permission" code: 10004 would read as a bad parameter on the client.
  NO_PERMISSION: 10007,
  OWNER_CANNOT_QUIT: 10009,
  GROUP_NOT_FOUND: 10010,
  ALREADY_MEMBER: 10013,
  GROUP_MUTED: 10017,
  GROUP_EXISTS: 10025,
  NOT_MUTUAL_LIMIT: 120002,
  SEARCH_FAILED: 60020,
  TRANSLATE_FAILED: 140106,
})

const MESSAGES = {
  [CODES.SIG_EXPIRED]: 'UserSig 已过期，请重新生成',
  [CODES.SIG_EMPTY]: 'UserSig 为空',
  [CODES.SIG_INVALID]: 'UserSig 校验失败',
  [CODES.NOT_LOGGED_IN]: '未登录',
  [CODES.BAD_FRAME]: '数据帧格式错误',
  [CODES.UNKNOWN_OP]: '不支持的操作',
  [CODES.BAD_PARAMS]: '参数错误',
  [CODES.RATE_LIMITED]: '请求过于频繁',
  [CODES.INTERNAL]: '服务器内部错误',
  [CODES.PEER_NOT_FOUND]: '对方账号不存在',
  [CODES.IN_BLACKLIST]: '对方已将你拉黑',
  [CODES.SENDER_MUTED]: '你已被禁言',
  [CODES.REVOKE_TIME_LIMIT]: '消息撤回超过了时间限制（默认2分钟）',
  [CODES.MESSAGE_NOT_FOUND]: '消息不存在',
  [CODES.MESSAGE_REVOKED]: '消息已撤回',
  [CODES.NOT_MEMBER]: '你不是该群成员或无权操作',
  [CODES.OWNER_CANNOT_QUIT]: '群主不能退群',
  [CODES.GROUP_NOT_FOUND]: '群组不存在',
  [CODES.ALREADY_MEMBER]: '已经是群成员',
  [CODES.GROUP_MUTED]: '全员禁言中',
  [CODES.GROUP_EXISTS]: '群组 ID 已被使用',
  [CODES.NOT_MUTUAL_LIMIT]: '对方回复前只能发送一条消息',
  [CODES.SEARCH_FAILED]: '云端搜索失败',
  [CODES.TRANSLATE_FAILED]: '翻译服务不可用',
}

export class ChatError extends Error {
  constructor(code, message = MESSAGES[code] ?? '操作失败') {
    super(message)
    this.code = code
  }
}

export const badParams = (what) => new ChatError(CODES.BAD_PARAMS, `参数错误：${what}`)
