// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  IM_ERROR_TABLES,
  imErrorMessageFromCode,
  inferImErrorContext,
  localizeSdkErrorText,
  normalizeSdkErrorMessage,
  valueAddedErrorMessage,
  valueAddedFeatureUnavailableMessage,
} from '../errorTexts.js'

describe('chat error texts', () => {
  it('holds every code of each table', () => {
    const sizes = Object.fromEntries(Object.entries(IM_ERROR_TABLES).map(([name, map]) => [name, map.size]))
    expect(sizes).toEqual({ general: 84, message: 18, friendship: 22, group: 30, voiceToText: 4, translation: 16 })
  })

  it.each([
    ['拉黑失败', 'friendship'],
    ['设置群备注失败', 'friendship'],
    ['加入群聊失败', 'group'],
    ['禁言失败', 'group'],
    ['撤回消息失败', 'message'],
    ['已读上报失败', 'message'],
    ['登录失败', 'general'],
    [undefined, 'general'],
  ])('%s is a %s failure', (fallback, context) => {
    expect(inferImErrorContext(fallback)).toBe(context)
  })

  it.each([
    [10010, '发送消息失败', '发送失败：群聊不存在或已解散'],
    [10010, '加入群聊失败', '群聊不存在或已解散'],
    [10017, '发送消息失败', '发送失败：你已被禁言，暂不可发言'],
    [10017, '禁言成员失败', '你已被禁言，暂不可发言'],
    [30525, '发送消息失败', '你已被对方拉黑'],
    [20016, '移除成员失败', '操作失败：已超过撤回时间限制'],
    [70001, '', '登录已过期，请重新登录'],
    [70001, '翻译失败', '登录已过期，请重新登录'],
    [140004, '语音转文字', '语音转文字请求过于频繁，请稍后重试'],
    [140004, '发送消息失败', null],
    [140110, '翻译消息失败', '本月翻译额度已用完'],
    [10010, '登录失败', null],
    ['10013', '邀请成员失败', '对方已经是群成员'],
    [0, '发送消息失败', null],
    [Number.NaN, '发送消息失败', null],
    [null, '发送消息失败', null],
  ])('code %s under %s gives %s', (code, fallback, expected) => {
    expect(imErrorMessageFromCode(code, fallback)).toBe(expected)
  })

  it.each([
    ['a mapped code', { code: 20007, message: 'blocked' }, '发送消息失败', '发送失败：对方已将你拉黑'],
    ['a plain object with an unmapped code', { code: 99999, message: 'Internal error' }, '退出群聊失败', '退出群聊失败，请稍后重试（99999）'],
    ['an exception with an unmapped code', Object.assign(new Error('Internal error'), { code: 99999 }), '退出群聊失败', 'Internal error'],
    ['an exception naming its code', new Error('request failed, code: 99999'), '', '操作失败，请稍后重试（99999）'],
    ['an English phrase', new Error('You are forbidden to speak'), '发送消息失败', '你已被禁言，暂不可发言'],
    ['a Chinese message with an unmapped code', { code: 88888, message: '服务器维护中' }, '发送消息失败', '服务器维护中'],
    ['errorCode and msg', { errorCode: 20023, msg: 'x' }, '撤回消息失败', '操作失败：消息已撤回'],
    ['a text with a mapped code', 'Error {"code":10010,"message":"gone"}', '加入群聊失败', '群聊不存在或已解散'],
    ['a JSON text', '{"errorCode":"30003","errorMessage":"no user"}', '添加关注失败', '该用户不存在或账号已注销'],
    ['an empty message', { code: 12345 }, '删除消息失败', '删除消息失败'],
    ['nothing', null, '置顶失败', '置顶失败'],
    ['a number', 7, '置顶失败', '7'],
  ])('%s', (_, error, fallback, expected) => {
    expect(normalizeSdkErrorMessage(error, fallback)).toBe(expected)
  })

  it.each([
    ['group does not exist', '群聊不存在或已解散'],
    ['Group has been dismissed', '群聊不存在或已解散'],
    ['user already in group', '对方已经是群成员'],
    ['group does not enable invite', '当前群不允许邀请成员'],
    ['errorcode = -3 bad', '加入群聊失败，请稍后重试（-3）'],
    ['', '加入群聊失败'],
  ])('localises %j', (message, expected) => {
    expect(localizeSdkErrorText(message, '加入群聊失败')).toBe(expected)
  })

  it('explains value-added features that are not switched on', () => {
    expect(valueAddedFeatureUnavailableMessage(' 消息翻译 ')).toBe('消息翻译为腾讯云增值服务，请确认已在控制台开通后再使用')
    expect(valueAddedFeatureUnavailableMessage('')).toBe('该功能为腾讯云增值服务，请确认已在控制台开通后再使用')
    expect(valueAddedErrorMessage({ code: 140109 }, '翻译', '消息翻译')).toBe('翻译请求过于频繁，请稍后重试')
    expect(valueAddedErrorMessage({ code: 1 }, '语音转文字', '语音转文字')).toBe('语音转文字为腾讯云增值服务，请确认已在控制台开通后再使用')
  })
})
