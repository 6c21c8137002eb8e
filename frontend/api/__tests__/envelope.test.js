// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  ApiError,
  bool,
  checkAuthEnvelope,
  checkSettingsEnvelope,
  checkUploadEnvelope,
  decodeObject,
  decodePage,
  envelopeBody,
  errorMessage,
  field,
  httpUrl,
  id,
  int,
  money,
  nullableInt,
  nullableText,
  objects,
  serverTime,
  strings,
  text,
  toApiError,
} from '../envelope.js'
import { isUnauthorizedPayload, parseIfJsonText, quoteLargeIntFields } from '../payload.js'

describe('answer bodies', () => {
  it('keeps every digit of long ids and only of the id members', () => {
    const body =
      '{"data":{"id":1930000000000000001,"userId":1930000000000000001,"short":{"id":123456789012345},' +
      '"items":[{"assetId" : -1234567890123456789 },{"packId":1234567890123456}],"note":"\\"id\\":12345678901234567"}}'
    const parsed = parseIfJsonText(body)
    expect(parsed.data.id).toBe('1930000000000000001')
    expect(parsed.data.userId).toBe(Number('1930000000000000001')) // a number, digits lost
    expect(parsed.data.short.id).toBe(123456789012345)
    expect(parsed.data.items).toEqual([{ assetId: '-1234567890123456789' }, { packId: '1234567890123456' }])
    expect(parsed.data.note).toBe('"id":12345678901234567')
    // Not an integer literal: left alone.
    expect(quoteLargeIntFields('{"id":12345678901234567.5}')).toBe('{"id":12345678901234567.5}')
    expect(quoteLargeIntFields('{"id" :\n 1234567890123456789}')).toBe('{"id" :\n "1234567890123456789"}')
  })

  it.each([
    ['an array with blanks around it', ' \n[1,2] ', [1, 2]],
    ['plain text', 'ok', 'ok'],
    ['an object cut short', '{"code":200', '{"code":200'],
    ['an empty body', '', ''],
    ['a value that is not text', null, null],
  ])('parses %s as JSON only when it is JSON', (_, body, expected) => {
    expect(parseIfJsonText(body)).toEqual(expected)
  })

  it.each([
    [{ code: 401 }, true],
    [{ code: '401' }, true],
    [{ code: 500, msg: '令牌会话已过期，请重新登录' }, true],
    [{ code: 500, msg: '认证失败' }, true],
    [{ code: 500, msg: '服务繁忙' }, false],
    [{ code: 200, msg: '登录状态已失效' }, false],
    [{ code: 0, msg: '认证失败' }, false],
    [{ msg: '登录状态已失效' }, true],
    [[{ code: 401 }], false],
    ['{"code":401}', false],
    [null, false],
  ])('counts %j as unauthorized: %s', (body, expected) => {
    expect(isUnauthorizedPayload(body)).toBe(expected)
  })
})

describe('field readers', () => {
  it('read values as the repositories expect', () => {
    expect([text(null), text(undefined), text('  a '), text(12)]).toEqual(['', '', 'a', '12'])
    expect([nullableText(' '), nullableText(' x')]).toEqual([null, 'x'])
    expect(id(' 42 ', '订单')).toBe('42')
    expect(() => id('  ', '订单')).toThrow(new ApiError('订单 格式异常'))
    expect([int('12abc'), int('x'), int(-3.9), int(null)]).toEqual([12, 0, -3, 0])
    expect([nullableInt('x'), nullableInt('7')]).toEqual([null, 7])
    expect([true, 1, '1', 'TRUE', ' Yes ', 'y'].map(bool)).toEqual([true, true, true, true, true, true])
    expect([false, 0, 2, '0', 'no', null, {}].map(bool).some(Boolean)).toBe(false)
    expect(objects([{ a: 1 }, null, [1], 'x', { b: 2 }], (o) => Object.keys(o)[0])).toEqual(['a', 'b'])
    expect(objects('nope')).toEqual([])
    expect(strings([' a', '', null, 3])).toEqual(['a', '3'])
  })

  it.each([
    ['https://a.example/x', 'https://a.example/x'],
    ['HTTP://a.example', 'HTTP://a.example'],
    [' https://a.example/x ', 'https://a.example/x'],
    ['https://a.example/a b', ''],
    ['javascript:alert(1)', ''],
    ['data:image/png;base64,AA', ''],
    ['//a.example/x', ''],
    [null, ''],
  ])('keeps only http(s) addresses: %j', (value, kept) => {
    expect(httpUrl(value)).toBe(kept)
  })

  it('reads a member by its camelCase name, else its snake_case twin', () => {
    const source = { walletStatus: 'OPEN', kyc_status: 'DONE', realName: null, real_name: '张三', zero: 0 }
    expect([field(source, 'walletStatus'), field(source, 'kycStatus'), field(source, 'realName'), field(source, 'zero')]).toEqual(['OPEN', 'DONE', '张三', 0])
    expect([field(source, 'missing'), field(null, 'walletStatus')]).toEqual([undefined, undefined])
  })

  it.each([
    ['2024-05-01 10:00:00', '2024-05-01T02:00:00.000Z'],
    ['2024-05-01T10:00:00Z', '2024-05-01T10:00:00.000Z'],
    ['2024-05-01 10:00:00+0100', '2024-05-01T09:00:00.000Z'],
    ['2024-05-01 10:00:00-02:30', '2024-05-01T12:30:00.000Z'],
    [Date.UTC(2024, 4, 1), '2024-05-01T00:00:00.000Z'],
  ])('reads the server time %s', (value, iso) => {
    expect(new Date(serverTime(value)).toISOString()).toBe(iso)
  })

  it.each([[''], ['  '], ['not a time'], [Number.NaN], [null]])('gives no time for %j', (value) => {
    expect(serverTime(value)).toBeNull()
  })
})

describe('envelopes', () => {
  it('accepts 200 and 0 and throws the message and code otherwise', () => {
    expect(envelopeBody({ code: '0', data: 1 }, 'fb').data).toBe(1)
    expect(() => envelopeBody({ code: 403, msg: ' 无权限 ' }, 'fb')).toThrow(
      expect.objectContaining({ message: '无权限', code: 403, forbidden: true, name: 'ApiError' }),
    )
    expect(() => envelopeBody({ code: 500, msg: ' ' }, 'fb')).toThrow(expect.objectContaining({ message: 'fb', code: 500 }))
    expect(() => envelopeBody('text', 'fb')).toThrow(expect.objectContaining({ message: 'fb', code: -1 }))
    expect(() => decodeObject({ code: 200, data: [] }, (o) => o, '读取失败')).toThrow('读取失败：对象格式异常')
  })

  it('reads a page from the envelope itself or from its data', () => {
    const double = (row) => row.n * 2
    expect(decodePage({ code: 200, rows: [{ n: 1 }, 'x'], total: '5' }, double, 'fb')).toEqual({ rows: [2], total: 5 })
    expect(decodePage({ code: 200, data: { rows: [{ n: 2 }], total: 1 } }, double, 'fb')).toEqual({ rows: [4], total: 1 })
    expect(() => decodePage({ code: 200, data: null }, double, '列表')).toThrow('列表：分页 data 格式异常')
    expect(() => decodePage({ code: 200, data: { total: 1 } }, double, '列表')).toThrow('列表：rows 格式异常')
  })

  it.each([
    ['a server message', { response: { status: 500, data: '{"code":500,"msg":"库存不足"}' } }, '库存不足', 500],
    ['an envelope code over the status', { response: { status: 400, data: { code: 1001, msg: 'x' } } }, 'x', 1001],
    ['an empty 502 answer', { response: { status: 502, data: '' } }, 'fb', 502],
    ['an answer that is not JSON', { response: { status: 500, data: '<html>' } }, 'fb', 500],
    ['a network error', new Error('Network Error'), 'fb', -1],
    ["the library's generic text", new Error('Request failed with status code 418'), 'fb', -1],
    ['a timeout, whose text stays', new Error('timeout of 20000ms exceeded'), 'timeout of 20000ms exceeded', -1],
    ['a text thrown by the shell', 'disk full', 'disk full', -1],
  ])('turns %s into a workbench error', (_, failure, message, code) => {
    const error = toApiError(failure, 'fb')
    expect(error).toBeInstanceOf(ApiError)
    expect([error.message, error.code]).toEqual([message, code])
  })

  it('keeps a workbench error and falls back for an empty message', () => {
    const original = new ApiError('原样', 7)
    expect(toApiError(original, 'fb')).toBe(original)
    expect(errorMessage(new Error(''))).toBe('操作失败')
  })

  it.each([
    // check, body, passes, message
    [checkAuthEnvelope, { code: 200 }, true],
    [checkAuthEnvelope, { code: '200' }, false, 'fb'],
    [checkAuthEnvelope, { code: 500, msg: '' }, false, 'fb'],
    [checkAuthEnvelope, { code: 500, msg: ' \n' }, false, 'fb'],
    [checkAuthEnvelope, { code: 500, msg: ' 账号或密码错误' }, false, ' 账号或密码错误'],
    [checkAuthEnvelope, { code: 500, msg: 42 }, false, 'fb'],
    [checkSettingsEnvelope, { code: 0 }, true],
    [checkSettingsEnvelope, { code: 500, msg: '  ' }, false, 'fb'],
    [checkSettingsEnvelope, { code: '0' }, false, 'fb'],
    [checkUploadEnvelope, { code: '200' }, true],
    [checkUploadEnvelope, { msg: '无权限' }, false, '无权限'],
    [checkUploadEnvelope, null, false, 'fb'],
  ])('%# the repository checks tell success and failure apart', (check, body, passes, message) => {
    if (passes) expect(check(body, 'fb')).toBe(body)
    else expect(() => check(body, 'fb')).toThrow(expect.objectContaining({ message, name: 'Error' }))
  })
})

describe('money reader', () => {
  it.each([
    // from the decimal text, half a cent rounded away from zero
    ['1.005', 101],
    ['2.675', 268],
    ['-2.675', -268],
    ['-0.005', -1],
    ['0.004', 0],
    [' 12.5 ', 1250],
    ['+3', 300],
    ['.5', 50],
    ['1.5e2', 15000],
    ['90071992547409.91', 9007199254740991],
    // a JSON number is read from its text form, not from its binary value
    [1.005, 101],
    [2.675, 268],
    [0.1 + 0.2, 30],
    [19.99, 1999],
    [-0, 0],
    // not an amount
    [null, null],
    [undefined, null],
    ['', null],
    ['   ', null],
    ['abc', null],
    ['12.5元', null],
    ['1,000.00', null],
    ['0x10', null],
    ['.', null],
    ['1e999999999', null],
    ['90071992547409.92', null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    [true, null],
    [{ amount: '1.00' }, null],
  ])('%j is %j cents', (value, cents) => {
    expect(money(value)).toBe(cents)
  })
})
