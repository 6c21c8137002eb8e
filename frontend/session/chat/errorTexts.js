// Chat service failures as one Chinese sentence. The operation's own failure text
// (e.g. "发送消息失败") is the fallback and also says which table applies.

// What the chat client's operations throw when it cannot start, or has no SDK instance.
export const IM_INIT_FAILED = 'IM初始化失败'
export const IM_NOT_READY = 'IM未初始化'

const table = (rows) => {
  const map = new Map()
  for (const [codes, message] of rows) for (const code of codes) map.set(code, message)
  return map
}

const GENERAL = table([
  [[6206, 70001], '登录已过期，请重新登录'],
  [[6208], '账号已在其他设备登录，请重新登录'],
  [[6013], '聊天服务尚未就绪，请稍后重试'],
  [[6014], '登录状态已失效，请重新登录'],
  [[6015, 10006, 10023, 7008], '操作过于频繁，请稍后重试'],
  [[6017], '请求参数异常，请重试'],
  [[6001, 6002], '聊天数据处理失败，请稍后重试'],
  [[6005, 6019, 7010], '聊天数据读取失败，请重启应用后重试'],
  [[6022], '文件读写失败，请检查设备剩余空间和权限'],
  [[6026], '本机没有可恢复的登录状态，请重新登录'],
  [[6027], '消息数据格式异常，请重试'],
  [[6028], '设备可用内存不足，请关闭部分应用后重试'],
  [[7003], '用户标识格式不正确'],
  [[7004], '文件不存在，请重新选择后发送'],
  [[7005], '文件过大：图片和语音不能超过 28MB，视频和文件不能超过 100MB'],
  [[7006], '文件内容为空，请重新选择或录制'],
  [[7007], '文件暂时无法读取，请稍后重试'],
  [[7009], '操作已被新的任务中止，请重试'],
  [[7011], '未找到对应的本地聊天数据'],
  [[7012], '聊天组件异常，请重启应用后重试'],
  [[7013, 10059], '当前服务暂不支持该功能'],
  [[7014], '当前状态不允许执行此操作'],
  [[7501], '正在登录，请稍候'],
  [[7502], '正在退出，请稍候'],
  [[7503, 7504], '安全组件初始化失败，请重启应用后重试'],
  [[60002], '聊天服务地址配置错误'],
  [[60004, 60005, 60015], '聊天账号格式不正确'],
  [[60006, 60012, 70009, 70014, 70016, 70020], '聊天应用配置不匹配，请更新应用后重试'],
  [[60007, 60011, 60018, 60019, 70050], '服务请求过于频繁，请稍后重试'],
  [[60008, 60014, 70169], '聊天服务响应超时，请稍后重试'],
  [[60009, 60013], '聊天服务返回数据异常，请稍后重试'],
  [[60010, 70403], '聊天服务权限配置异常'],
  [[60016, 60017, 70051, 70114], '当前账号暂时无法使用聊天服务'],
  [[60020, 70500, 20005, 10002], '聊天服务暂时不可用，请稍后重试'],
  [[70002, 70003, 70005, 70013, 70052], '登录凭据无效，请重新登录'],
  [[70107], '聊天账号不存在，请重新登录'],
  [[70206, 70398, 70402], '请求参数超出限制，请调整后重试'],
  [[20004], '网络异常，请检查网络后重试'],
  [[72000], '在线状态服务今日免费额度已用完'],
  [[72001], '在线状态服务暂未开通'],
  [[72002], '在线状态服务月度免费额度已用完'],
  [[10060], '群人数超过已读回执支持上限'],
  [[10061], '在线消息不支持已读回执'],
  [[10062], '该消息发送时未开启已读回执'],
  [[120001], '当前关系状态不允许发送消息'],
  [[120002], '未互关用户仅可发送一条消息，互相关注后可继续聊天'],
  [[120003], '消息安全校验暂不可用，请稍后重试'],
  [[120005], '青少年模式下只能与互相关注的好友私聊'],
])

const MESSAGE = table([
  [[20003], '发送失败：对方账号无效或不存在'],
  [[20006], '发送失败：该消息被禁止发送'],
  [[20007], '发送失败：对方已将你拉黑'],
  [[20008], '发送失败：账号状态异常，请重新登录后重试'],
  [[20009, 20010, 20011], '发送失败：请先与对方互相关注'],
  [[20012, 10017], '发送失败：你已被禁言，暂不可发言'],
  [[20016, 10031], '操作失败：已超过撤回时间限制'],
  [[20022, 10030], '操作失败：消息不存在'],
  [[20023], '操作失败：消息已撤回'],
  [[20027, 20028], '发送失败：消息状态冲突，请稍后重试'],
  [[10010, 10015], '发送失败：群聊不存在或已解散'],
])

const FRIENDSHIP = table([
  [[30013], '黑名单数量已达上限'],
  [[30001], '关系操作参数异常，请重试'],
  [[30002], '聊天应用配置不匹配，请更新应用后重试'],
  [[30003, 31804], '该用户不存在或账号已注销'],
  [[30004], '当前账号没有执行该操作的权限'],
  [[30005], '关系资料包含不合规内容，请修改后重试'],
  [[30006, 30007], '关系服务暂时不可用，请稍后重试'],
  [[30008], '关系状态发生变化，请刷新后重试'],
  [[30009], '当前状态不允许执行此操作'],
  [[30010, 30011, 30012, 30014], '关系数量已达平台上限'],
  [[30015], '该关系已存在'],
  [[30515], '该用户在你的黑名单中，请先移出黑名单'],
  [[30516], '对方不允许执行此关系操作'],
  [[30525], '你已被对方拉黑'],
  [[30540, 31707], '该操作未通过安全校验'],
  [[31704], '该关系不存在'],
])

const GROUP = table([
  [[10003, 10004, 10008, 10011, 10012], '群操作参数异常，请重试'],
  [[10005, 10018], '操作人数过多，请减少后重试'],
  [[10007], '你没有执行该操作的权限'],
  [[10009], '群主不能直接退出，请先转让或解散群聊'],
  [[10010, 10015], '群聊不存在或已解散'],
  [[10013], '对方已经是群成员'],
  [[10014, 10038], '群成员数量已达上限'],
  [[10016], '本次群操作已被后台拦截'],
  [[10017], '你已被禁言，暂不可发言'],
  [[10019], '指定用户不存在'],
  [[10024], '该请求已处理，无需重复操作'],
  [[10026], '该群功能当前不可用'],
  [[10032, 10033], '该消息不支持撤回'],
  [[10034, 10035], '该消息不支持删除'],
  [[10036, 10037, 10058], '可创建或加入的群聊数量已达上限'],
  [[10041], '当前应用未开通群消息撤回'],
  [[10044], '该群类型不支持获取历史消息'],
  [[10070], '置顶消息数量已达上限'],
  [[10071], '该消息已经置顶'],
])

const VOICE_TO_TEXT = table([
  [[140003], '语音转文字参数异常，请重新选择语音后重试'],
  [[140004], '语音转文字请求过于频繁，请稍后重试'],
  [[140005], '语音转文字服务异常，请稍后重试'],
  [[140008], '语音转文字服务暂未开通'],
])

const TRANSLATION = table([
  [[140101, 140105], '翻译请求参数异常，请重试'],
  [[140102, 140103, 140104, 140108, 140112, 140115], '翻译服务异常，请稍后重试'],
  [[140106], '消息翻译服务暂未开通'],
  [[140107], '暂不支持当前语言的翻译'],
  [[140109], '翻译请求过于频繁，请稍后重试'],
  [[140110], '本月翻译额度已用完'],
  [[140111], '翻译试用额度已过期'],
  [[140113], '文本翻译失败，请稍后重试'],
  [[140114], '待翻译内容过长，请缩短后重试'],
  [[140116], '消息包含敏感内容，无法翻译'],
])

export const IM_ERROR_TABLES = Object.freeze({
  general: GENERAL,
  message: MESSAGE,
  friendship: FRIENDSHIP,
  group: GROUP,
  voiceToText: VOICE_TO_TEXT,
  translation: TRANSLATION,
})

const CONTEXT_WORDS = [
  ['friendship', ['拉黑', '黑名单', '关注', '备注', '密友']],
  ['group', ['群', '禁言', '管理员', '成员']],
  ['message', ['消息', '发送', '撤回', '编辑', '转发', '已读']],
]

const CONTEXT_TABLES = { message: MESSAGE, group: GROUP, friendship: FRIENDSHIP }
const CONTEXT_ORDER = ['message', 'group', 'friendship']

const fallbackText = (fallback) => (typeof fallback === 'string' ? fallback : '')

export function inferImErrorContext(fallback) {
  const value = fallbackText(fallback)
  for (const [context, words] of CONTEXT_WORDS) if (words.some((word) => value.includes(word))) return context
  return 'general'
}

export function imErrorMessageFromCode(code, fallback) {
  const value = typeof code === 'number' ? code : typeof code === 'string' && code.trim() !== '' ? Number(code) : NaN
  if (!Number.isFinite(value) || value === 0) return null
  if (GENERAL.has(value)) return GENERAL.get(value)
  const hint = fallbackText(fallback)
  if (hint.includes('语音转文字') && VOICE_TO_TEXT.has(value)) return VOICE_TO_TEXT.get(value)
  if (hint.includes('翻译') && TRANSLATION.has(value)) return TRANSLATION.get(value)
  const context = inferImErrorContext(hint)
  if (context === 'general') return null
  for (const name of [context, ...CONTEXT_ORDER.filter((other) => other !== context)]) {
    if (CONTEXT_TABLES[name].has(value)) return CONTEXT_TABLES[name].get(value)
  }
  return null
}

const CODE_IN_TEXT = /(?:"code"\s*:|\bcode\s*[:=]|\berrorcode\s*[:=])\s*"?(-?\d+)/i

const ENGLISH_PHRASES = [
  [['forbidden to speak'], '你已被禁言，暂不可发言'],
  [['group does not exist', 'group has been dismissed'], '群聊不存在或已解散'],
  [['already be a member', 'already in group'], '对方已经是群成员'],
  [['does not enable invite'], '当前群不允许邀请成员'],
]

function parseObjectText(value) {
  const trimmed = value.trim()
  if (!trimmed.startsWith('{')) return null
  try {
    const parsed = JSON.parse(trimmed)
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null
  } catch {
    return null
  }
}

const firstDefined = (source, keys) => keys.map((key) => source[key]).find((value) => value !== undefined && value !== null && value !== '')

export function localizeSdkErrorText(errorText, fallback) {
  const raw = typeof errorText === 'string' ? errorText : errorText === null || errorText === undefined ? '' : String(errorText)
  const hint = fallbackText(fallback)
  const parsed = parseObjectText(raw)
  const messageValue = parsed ? firstDefined(parsed, ['message', 'msg', 'errorMessage']) : raw
  const message = typeof messageValue === 'string' ? messageValue.trim() : messageValue === undefined ? '' : String(messageValue).trim()
  if (!message) return hint
  let code = null
  if (parsed) {
    const value = Number(firstDefined(parsed, ['code', 'errorCode', 'Code']))
    if (Number.isInteger(value)) code = value
  } else {
    const match = CODE_IN_TEXT.exec(raw)
    if (match) code = Number(match[1])
  }
  if (code !== null) {
    const mapped = imErrorMessageFromCode(code, hint)
    if (mapped) return mapped
  }
  const lower = message.toLowerCase()
  for (const [phrases, mapped] of ENGLISH_PHRASES) if (phrases.some((phrase) => lower.includes(phrase))) return mapped
  // eslint-disable-next-line no-control-regex
  if (code !== null && /^[\x00-\x7f]*$/.test(message)) return `${hint || '操作失败'}，请稍后重试（${code}）`
  return message
}

export function normalizeSdkErrorMessage(error, fallback) {
  const hint = fallbackText(fallback)
  if (error !== null && typeof error === 'object') {
    const code = firstDefined(error, ['code', 'errorCode', 'resultCode'])
    const mapped = imErrorMessageFromCode(code, hint)
    if (mapped) return mapped
    if (error instanceof Error) return localizeSdkErrorText(error.message.trim(), hint)
    const body = { code, message: firstDefined(error, ['message', 'msg', 'errorMessage', 'resultInfo']), data: error.data }
    return localizeSdkErrorText(JSON.stringify(body), hint)
  }
  return localizeSdkErrorText(error === null || error === undefined ? '' : String(error), hint)
}

const VALUE_ADDED_SUFFIX = '为腾讯云增值服务，请确认已在控制台开通后再使用'

export function valueAddedFeatureUnavailableMessage(featureName) {
  const name = typeof featureName === 'string' ? featureName.trim() : ''
  return `${name || '该功能'}${VALUE_ADDED_SUFFIX}`
}

export function valueAddedErrorMessage(error, contextText, featureName) {
  const code = error !== null && typeof error === 'object' ? firstDefined(error, ['code', 'errorCode', 'resultCode']) : undefined
  return imErrorMessageFromCode(code, contextText) ?? valueAddedFeatureUnavailableMessage(featureName)
}
