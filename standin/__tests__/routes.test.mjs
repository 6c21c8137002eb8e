// Every route refuses malformed input with a 400 envelope that names the field, and the
// table below covers every route the stand-in serves.
import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { CLIENT_ID, bearer, encryptedPost, encryptedSend, loginBody, signIn, startStandin } from './support.mjs'

const form = (parts) => {
  const data = new FormData()
  for (const [name, value] of parts) data.append(name, value, ...(value instanceof Blob ? ['a.png'] : []))
  return data
}
const notificationSetting = () => ({
  soundKey: 'sound_3',
  callSoundKey: 'sound_8',
  systemPushEnabled: '0',
  inAppBannerEnabled: '1',
  inAppSoundEnabled: '0',
  inAppVibrateEnabled: '1',
})
const png = () => new Blob([new Uint8Array(8)], { type: 'image/png' })

// route -> how a request is sent, and [case, input, msg] rows. `input` is the body, or
// the path for routes that read their path or query.
const MALFORMED = {
  'POST /auth/login': {
    send: 'encrypted',
    cases: [
      ['wrong type', { ...loginBody(), password: 12345 }, '参数 password 应为 string'],
      ['wrong type of a flag', { ...loginBody(), rememberMe: 'true' }, '参数 rememberMe 应为 boolean'],
      ['missing password of the password grant', { ...loginBody(), password: undefined }, '缺少参数 password'],
      ['missing grant type', { ...loginBody(), grantType: undefined }, '缺少参数 grantType'],
      ['extra member', { ...loginBody(), role: 'admin' }, '不支持的参数 role'],
      ['not an object', ['demo'], '参数 body 应为 object'],
      ['missing code of the SMS grant', { clientId: CLIENT_ID, grantType: 'frontendSms', phonenumber: '13800000001' }, '缺少参数 smsCode'],
      ['missing secret of the scan grant', { clientId: CLIENT_ID, grantType: 'frontendScanLogin', sid: 'abc' }, '缺少参数 secret'],
    ],
  },
  'GET /auth/code': { send: 'path', cases: [['extra query', '/auth/code?uuid=1', '不支持的参数 uuid']] },
  'GET /auth/register/config': { send: 'path', cases: [['extra query', '/auth/register/config?registerUser=1', '不支持的参数 registerUser']] },
  'GET /resource/sms/code': {
    send: 'path',
    cases: [
      ['missing type', '/resource/sms/code?phonenumber=13800000001', '缺少参数 type'],
      ['unknown type', '/resource/sms/code?phonenumber=13800000001&type=register', '参数 type 无效'],
      ['phone not digits', '/resource/sms/code?phonenumber=1380000000a&type=login', '参数 phonenumber 无效'],
      ['extra query', '/resource/sms/code?phonenumber=13800000001&type=login&debug=1', '不支持的参数 debug'],
    ],
  },
  'POST /app/scanLogin/session': {
    send: 'json',
    cases: [
      ['missing client name', { clientType: 'desktop' }, '缺少参数 clientName'],
      ['wrong type', { clientType: 1, clientName: 'x' }, '参数 clientType 应为 string'],
      ['extra member', { clientType: 'desktop', clientName: 'x', userId: '1' }, '不支持的参数 userId'],
    ],
  },
  'GET /app/scanLogin/status': {
    send: 'path',
    cases: [
      ['missing secret', '/app/scanLogin/status?sid=abc', '缺少参数 secret'],
      ['extra query', '/app/scanLogin/status?sid=abc&secret=s&status=confirmed', '不支持的参数 status'],
    ],
  },
  'PUT /app/user/security/password/forgot': {
    send: 'json',
    cases: [
      ['password too short', { phonenumber: '13800000001', smsCode: '123456', newPassword: '12345' }, '参数 newPassword 无效'],
      ['password too long', { phonenumber: '13800000001', smsCode: '123456', newPassword: 'x'.repeat(33) }, '参数 newPassword 无效'],
      ['not a mobile number', { phonenumber: '12800000001', smsCode: '123456', newPassword: '123456' }, '参数 phonenumber 无效'],
      ['missing code', { phonenumber: '13800000001', newPassword: '123456' }, '缺少参数 smsCode'],
      ['extra member', { phonenumber: '13800000001', smsCode: '1', newPassword: '123456', userId: '1' }, '不支持的参数 userId'],
    ],
  },
  'POST /auth/refresh': {
    send: 'encrypted',
    cases: [
      ['wrong type', { refresh_token: 7, client_id: CLIENT_ID }, '参数 refresh_token 应为 string'],
      ['missing client id', { refresh_token: 'r' }, '缺少参数 client_id'],
      ['extra member', { refresh_token: 'r', client_id: CLIENT_ID, user_id: '1' }, '不支持的参数 user_id'],
    ],
  },
  'POST /auth/logout': {
    send: 'json',
    cases: [
      ['wrong type', { refresh_token: true }, '参数 refresh_token 应为 string'],
      ['extra member', { refresh_token: 'r', everywhere: true }, '不支持的参数 everywhere'],
      ['not an object', 'r', '参数 body 应为 object/null'],
    ],
  },
  'POST /app/resource/oss/upload': {
    send: 'upload',
    cases: [
      ['no file', form([]), '缺少参数 file'],
      ['file as a plain field', form([['file', 'not a file']]), '参数 file 应为 文件'],
      [
        'extra part',
        form([
          ['file', png()],
          ['folder', 'x'],
        ]),
        '不支持的参数 folder',
      ],
      [
        'two files',
        form([
          ['file', png()],
          ['file', png()],
        ]),
        '参数 file 重复',
      ],
      ['not multipart', { file: 'x' }, '上传内容格式错误，应为 multipart/form-data 字段 file'],
    ],
  },
  'GET /files/:ossId/:name': {
    send: 'path',
    cases: [['id not a number', '/files/abc/a.png', '参数 ossId 无效']],
  },
  'POST /__admin/reset': { send: 'json', cases: [['extra member', { keepAccounts: true }, '不支持的参数 keepAccounts']] },
  'POST /__admin/seed': {
    send: 'json',
    cases: [
      ['wrong type', { accounts: { username: 'x' } }, '参数 accounts 应为 array'],
      ['missing user name', { accounts: [{ password: 'p' }] }, '缺少参数 accounts[0].username'],
      ['id not digits', { accounts: [{ username: 'x', id: '12a' }] }, '参数 accounts[0].id 无效'],
      ['extra member of a file', { files: [{ name: 'a', contentBase64: '', owner: 'x' }] }, '不支持的参数 files[0].owner'],
      ['extra member', { orders: [] }, '不支持的参数 orders'],
    ],
  },
  'GET /__admin/state': { send: 'path', cases: [['extra query', '/__admin/state?secrets=1', '不支持的参数 secrets']] },
  'POST /__admin/clock': {
    send: 'json',
    cases: [
      ['wrong type', { ms: '1000' }, '参数 ms 应为 integer'],
      ['not whole', { ms: 1.5 }, '参数 ms 应为 integer'],
      ['missing', {}, '缺少参数 ms'],
      ['extra member', { ms: 1, days: 1 }, '不支持的参数 days'],
    ],
  },
  'POST /__admin/faults': {
    send: 'json',
    cases: [
      ['unknown route', { route: 'auth.nothing', fault: { status: 500 } }, '参数 route 无效'],
      ['status out of range', { route: 'auth.refresh', fault: { status: 200 } }, '参数 fault.status 无效'],
      ['wrong type', { route: 'auth.refresh', fault: { delayMs: '100' } }, '参数 fault.delayMs 应为 integer'],
      ['missing fault', { route: 'auth.refresh' }, '缺少参数 fault'],
      ['empty fault', { route: 'auth.refresh', fault: {} }, '参数 fault 无效'],
      ['extra member', { route: 'auth.refresh', fault: { status: 500, times: 1 } }, '不支持的参数 fault.times'],
      ['unknown way to lose an answer', { route: 'wallet.incomeTransfer', fault: { lose: 'hide' } }, '参数 fault.lose 无效'],
    ],
  },
  'POST /__admin/auth': {
    send: 'json',
    cases: [
      ['not a choice', { unauthorizedStatus: 403 }, '参数 unauthorizedStatus 无效'],
      ['missing', {}, '缺少参数 unauthorizedStatus'],
    ],
  },
  'POST /__admin/expire-access-tokens': { send: 'json', cases: [['extra member', { userId: '1' }, '不支持的参数 userId']] },
  'POST /__admin/revoke-refresh-tokens': { send: 'json', cases: [['extra member', { userId: '1' }, '不支持的参数 userId']] },
  'POST /__admin/echo': { send: 'json', cases: [['not an object', [1, 2], '参数 body 应为 object']] },
  'GET /__admin/stats': { send: 'path', cases: [['extra query', '/__admin/stats?route=x', '不支持的参数 route']] },
  'POST /__admin/reset-stats': { send: 'json', cases: [['extra member', { route: 'x' }, '不支持的参数 route']] },
  'POST /im/upload': { send: 'upload', cases: [['no chat user', form([['file', png()]]), '缺少参数 x-im-user-id']] },
  'GET /app/setting/imConfig': { send: 'path', cases: [['extra query', '/app/setting/imConfig?appId=1', '不支持的参数 appId']] },
  'GET /app/setting/features': { send: 'path', cases: [['extra query', '/app/setting/features?userId=1', '不支持的参数 userId']] },
  'GET /app/setting/checkUpdate': {
    send: 'path',
    cases: [
      ['missing platform', '/app/setting/checkUpdate?version=1.0.0', '缺少参数 platform'],
      ['version not a version', '/app/setting/checkUpdate?platform=windows&version=latest', '参数 version 无效'],
      ['build not a number', '/app/setting/checkUpdate?platform=windows&build=1.2', '参数 build 无效'],
      ['extra query', '/app/setting/checkUpdate?platform=windows&arch=x64', '不支持的参数 arch'],
    ],
  },
  'GET /app/setting/page': {
    send: 'path',
    cases: [
      ['missing key', '/app/setting/page?platform=windows', '缺少参数 key'],
      ['key not a page name', '/app/setting/page?key=../etc', '参数 key 无效'],
    ],
  },
  'GET /app/setting/contact': { send: 'path', cases: [['extra query', '/app/setting/contact?all=1', '不支持的参数 all']] },
  'POST /app/setting/feedback': {
    send: 'json',
    cases: [
      ['missing content', { platform: 'windows' }, '缺少参数 content'],
      ['content too long', { platform: 'windows', content: 'x'.repeat(2001) }, '参数 content 无效'],
      ['build as text', { platform: 'windows', content: 'x', appBuild: '12' }, '参数 appBuild 应为 integer'],
      ['extra member', { platform: 'windows', content: 'x', userId: '1' }, '不支持的参数 userId'],
    ],
  },
  'GET /app/setting/feedback/list': {
    send: 'path',
    cases: [
      ['page size 0', '/app/setting/feedback/list?pageNum=1&pageSize=0', '参数 pageSize 无效'],
      ['page size over 100', '/app/setting/feedback/list?pageSize=101', '参数 pageSize 无效'],
      ['extra query', '/app/setting/feedback/list?userId=1', '不支持的参数 userId'],
    ],
  },
  'GET /app/user/notification/sounds': { send: 'path', cases: [['extra query', '/app/user/notification/sounds?platform=windows', '不支持的参数 platform']] },
  'GET /app/user/notification/setting': { send: 'path', cases: [['another account named', '/app/user/notification/setting?userId=1', '不支持的参数 userId']] },
  'PUT /app/user/notification/setting': {
    send: 'json',
    cases: [
      ['flag as a boolean', { ...notificationSetting(), inAppSoundEnabled: true }, '参数 inAppSoundEnabled 无效'],
      ['flag not inverted text', { ...notificationSetting(), systemPushEnabled: 'true' }, '参数 systemPushEnabled 无效'],
      ['unlisted sound', { ...notificationSetting(), soundKey: 'sound_9' }, '参数 soundKey 无效'],
      ['missing call sound', { ...notificationSetting(), callSoundKey: undefined }, '缺少参数 callSoundKey'],
      ['another account named', { ...notificationSetting(), userId: '1' }, '不支持的参数 userId'],
    ],
  },
  'GET /__admin/notification-settings': {
    send: 'path',
    cases: [
      ['missing account', '/__admin/notification-settings', '缺少参数 username'],
      ['extra query', '/__admin/notification-settings?username=demo&id=1', '不支持的参数 id'],
    ],
  },
  'GET /app/user/security/verifyPolicy': { send: 'path', cases: [['extra query', '/app/user/security/verifyPolicy?userId=1', '不支持的参数 userId']] },
  'GET /app/user/security/phone/smsCode': {
    send: 'path',
    cases: [['a number named', '/app/user/security/phone/smsCode?phonenumber=13900000009', '不支持的参数 phonenumber']],
  },
  'GET /app/user/security/password/smsCode': {
    send: 'path',
    cases: [['a number named', '/app/user/security/password/smsCode?phonenumber=13900000009', '不支持的参数 phonenumber']],
  },
  'GET /app/user/security/fundPassword/smsCode': {
    send: 'path',
    cases: [['extra query', '/app/user/security/fundPassword/smsCode?userId=1', '不支持的参数 userId']],
  },
  'PUT /app/user/security/phone': {
    send: 'encrypted',
    cases: [
      ['missing new code', { phonenumber: '13900000009' }, '缺少参数 newPhoneCode'],
      ['number as a number', { phonenumber: 13900000009, newPhoneCode: '1' }, '参数 phonenumber 应为 string'],
      ['another account named', { phonenumber: '13900000009', newPhoneCode: '1', userId: '1' }, '不支持的参数 userId'],
    ],
  },
  'PUT /app/user/security/password': {
    send: 'encrypted',
    cases: [
      ['missing code', { newPassword: 'abcdef' }, '缺少参数 smsCode'],
      ['password as a number', { newPassword: 123456, smsCode: '1' }, '参数 newPassword 应为 string'],
      ['another account named', { newPassword: 'abcdef', smsCode: '1', username: 'demo2' }, '不支持的参数 username'],
    ],
  },
  'PUT /app/user/security/fundPassword': {
    send: 'encrypted',
    cases: [
      ['missing confirmation', { newPassword: '123456', smsCode: '1' }, '缺少参数 confirmPassword'],
      ['extra member', { newPassword: '123456', confirmPassword: '123456', smsCode: '1', oldPassword: 'x' }, '不支持的参数 oldPassword'],
    ],
  },
  'GET /app/wallet/status': { send: 'path', cases: [['another account named', '/app/wallet/status?userId=1', '不支持的参数 userId']] },
  'POST /app/wallet/open': { send: 'json', cases: [['extra member', { userId: '1' }, '不支持的参数 userId']] },
  'POST /app/wallet/kyc/submit': {
    send: 'encrypted',
    cases: [
      ['missing number', { realName: '张三' }, '缺少参数 idCard'],
      ['picture id not digits', { realName: '张三', idCard: '1', idCardFrontOss: '../a' }, '参数 idCardFrontOss 无效'],
    ],
  },
  'GET /app/wallet/balance/logs': {
    send: 'path',
    cases: [
      ['unknown category', '/app/wallet/balance/logs?pageNum=1&pageSize=20&category=all', '参数 category 无效'],
      ['begin time not a time', '/app/wallet/balance/logs?pageNum=1&beginTime=2026-01-01', '参数 beginTime 无效'],
      ['page too large', '/app/wallet/balance/logs?pageSize=500', '参数 pageSize 无效'],
    ],
  },
  'GET /app/wallet/balance/logs/:id': { send: 'path', cases: [['id not digits', '/app/wallet/balance/logs/..%2F1', '参数 id 无效']] },
  'GET /app/wallet/recharge/channels': { send: 'path', cases: [['missing platform', '/app/wallet/recharge/channels', '缺少参数 platform']] },
  'POST /app/wallet/recharge/create': {
    send: 'json',
    cases: [
      ['amount as text', { amountCents: '100', payChannel: 'alipay', platform: 'pc' }, '参数 amountCents 应为 integer'],
      ['amount with a fraction', { amountCents: 1.5, payChannel: 'alipay', platform: 'pc' }, '参数 amountCents 应为 integer'],
      ['another platform', { amountCents: 100, payChannel: 'alipay', platform: 'ios' }, '参数 platform 无效'],
    ],
  },
  'GET /app/wallet/recharge/:orderNo': { send: 'path', cases: [['not an order number', '/app/wallet/recharge/abc', '参数 orderNo 无效']] },
  'GET /pay/:orderNo': { send: 'path', cases: [['missing page secret', '/pay/R00000000000001', '缺少参数 t']] },
  'POST /pay/:orderNo/:action': { send: 'path', cases: [['unknown action', '/pay/R00000000000001/refund?t=x', '参数 action 无效']] },
  'GET /app/wallet/payout/accounts': { send: 'path', cases: [['extra query', '/app/wallet/payout/accounts?userId=1', '不支持的参数 userId']] },
  'GET /app/wallet/payout/banks': { send: 'path', cases: [['extra query', '/app/wallet/payout/banks?all=1', '不支持的参数 all']] },
  'POST /app/wallet/payout/accounts': {
    send: 'encrypted',
    cases: [
      ['missing fund password', { channel: 'bank', accountNo: '6222000000000000', accountName: '张三', bankName: '招商银行' }, '缺少参数 fundPassword'],
      ['another channel', { channel: 'alipay', accountNo: 'a', accountName: 'b', bankName: 'c', fundPassword: '1' }, '参数 channel 无效'],
    ],
  },
  'GET /app/wallet/rules': { send: 'path', cases: [['extra query', '/app/wallet/rules?userId=1', '不支持的参数 userId']] },
  'GET /app/wallet/withdraw/preview': {
    send: 'path',
    cases: [
      ['missing amount', '/app/wallet/withdraw/preview', '缺少参数 amountCents'],
      ['amount in yuan', '/app/wallet/withdraw/preview?amountCents=10.5', '参数 amountCents 无效'],
    ],
  },
  'POST /app/wallet/withdraw/apply': {
    send: 'encrypted',
    cases: [
      ['missing request id', { amountCents: 100, payoutAccountId: '1', fundPassword: '123456' }, '缺少参数 requestId'],
      ['negative amount', { amountCents: -100, payoutAccountId: '1', fundPassword: '123456', requestId: 'w1' }, '参数 amountCents 无效'],
    ],
  },
  'GET /app/wallet/withdraw/page': { send: 'path', cases: [['page not a number', '/app/wallet/withdraw/page?pageNum=x', '参数 pageNum 无效']] },
  'GET /app/wallet/income/summary': { send: 'path', cases: [['extra query', '/app/wallet/income/summary?userId=1', '不支持的参数 userId']] },
  'GET /app/wallet/income/flows': { send: 'path', cases: [['extra query', '/app/wallet/income/flows?userId=1', '不支持的参数 userId']] },
  'POST /app/wallet/income/transfer': {
    send: 'encrypted',
    cases: [
      ['missing request id', { amountCents: 100, fundPassword: '123456' }, '缺少参数 requestId'],
      ['request id with a slash', { amountCents: 100, fundPassword: '123456', requestId: 'a/b' }, '参数 requestId 无效'],
    ],
  },
  'GET /app/premiumId/config': { send: 'path', cases: [['extra query', '/app/premiumId/config?userId=1', '不支持的参数 userId']] },
  'GET /app/premiumId/store/page': {
    send: 'path',
    cases: [
      ['unknown level', '/app/premiumId/store/page?premiumLevel=SS', '参数 premiumLevel 无效'],
      ['keyword not digits', '/app/premiumId/store/page?username=a%25', '参数 username 无效'],
    ],
  },
  'GET /app/premiumId/my/purchases/page': { send: 'path', cases: [['extra query', '/app/premiumId/my/purchases/page?userId=1', '不支持的参数 userId']] },
  'POST /app/premiumId/purchase': {
    send: 'encrypted',
    cases: [
      ['missing request id', { poolId: '1', fundPassword: '123456' }, '缺少参数 requestId'],
      ['pool id as a number', { poolId: 1, fundPassword: '123456', requestId: 'p1' }, '参数 poolId 应为 string'],
    ],
  },
  'GET /app/member/pay/channels': { send: 'path', cases: [['another platform', '/app/member/pay/channels?platform=h5', '参数 platform 无效']] },
  'GET /app/member/provider-entitlement': { send: 'path', cases: [['extra query', '/app/member/provider-entitlement?userId=1', '不支持的参数 userId']] },
  'PUT /app/member/provider-entitlement/grace/:graceId/retain': {
    send: 'json',
    path: '/app/member/provider-entitlement/grace/1/retain',
    cases: [['unknown service type', { version: 1, scopes: [{ gameId: '1', serviceType: 'BOOSTING' }] }, '参数 scopes[0].serviceType 无效']],
  },
  'POST /app/member/pay/order/create': {
    send: 'encrypted',
    cases: [
      ['plan id as a number', { planId: 101, payChannel: 'balance', platform: 'pc' }, '参数 planId 应为 string'],
      ['missing channel', { planId: '101', platform: 'pc' }, '缺少参数 payChannel'],
    ],
  },
  'POST /app/member/pay/order/balance': {
    send: 'encrypted',
    cases: [
      ['a recharge order number', { orderNo: 'R00000000000001', fundPassword: '123456' }, '参数 orderNo 无效'],
      ['missing fund password', { orderNo: 'M00000000000001' }, '缺少参数 fundPassword'],
    ],
  },
  'GET /app/member/pay/order/:orderNo': { send: 'path', cases: [['not an order number', '/app/member/pay/order/..%2F1', '参数 orderNo 无效']] },
  'GET /__admin/membership': { send: 'path', cases: [['missing account', '/__admin/membership', '缺少参数 username']] },
  'POST /__admin/membership/status': { send: 'json', cases: [['level above the tiers', { username: 'provider', vipLevel: 8 }, '参数 vipLevel 无效']] },
  'POST /__admin/membership/orders/settle': { send: 'json', cases: [['a recharge order number', { orderNo: 'R00000000000001' }, '参数 orderNo 无效']] },
  'POST /__admin/membership/orders/close': { send: 'json', cases: [['missing order', {}, '缺少参数 orderNo']] },
  'POST /__admin/membership/plans': {
    send: 'json',
    cases: [
      [
        'unknown unit',
        { plans: [{ id: '1', title: 'x', vipLevel: 1, duration: 1, durationUnit: 'week', priceCents: 1, originalPriceCents: 0, firstPriceCents: 0 }] },
        '参数 plans[0].durationUnit 无效',
      ],
    ],
  },
  'POST /__admin/membership/settings': { send: 'json', cases: [['not a switch', { memberRequired: 'yes' }, '参数 memberRequired 应为 boolean']] },
  'GET /__admin/wallet': { send: 'path', cases: [['missing account', '/__admin/wallet', '缺少参数 username']] },
  'PUT /__admin/wallet/balance': { send: 'json', cases: [['negative balance', { username: 'demo', balanceCents: -1 }, '参数 balanceCents 无效']] },
  'POST /__admin/wallet/income': {
    send: 'json',
    cases: [
      ['missing amount', { username: 'demo' }, '缺少参数 changeCents'],
      ['unknown member', { username: 'demo', changeCents: 100, taxCents: 1 }, '不支持的参数 taxCents'],
    ],
  },
  'POST /__admin/wallet/logs': {
    send: 'json',
    cases: [
      ['a change of nothing', { username: 'demo', entries: [{ changeCents: 0, bizType: 'recharge' }] }, '参数 entries[0].changeCents 无效'],
      [
        'time without seconds',
        { username: 'demo', entries: [{ changeCents: 1, bizType: 'recharge', createdAt: '2026-01-01 00:00' }] },
        '参数 entries[0].createdAt 无效',
      ],
    ],
  },
  'GET /__admin/wallet/recharges': { send: 'path', cases: [['missing account', '/__admin/wallet/recharges', '缺少参数 username']] },
  'POST /__admin/wallet/recharges/settle': { send: 'json', cases: [['not an order number', { orderNo: '1' }, '参数 orderNo 无效']] },
  'POST /__admin/wallet/recharges/close': { send: 'json', cases: [['missing order', {}, '缺少参数 orderNo']] },
  'POST /__admin/wallet/withdrawals/decide': {
    send: 'json',
    cases: [
      ['unknown decision', { withdrawNo: 'W00000000000001', status: 'refunded' }, '参数 status 无效'],
      ['missing number', { status: 'paid' }, '缺少参数 withdrawNo'],
    ],
  },
  'POST /__admin/wallet/kyc/decide': { send: 'json', cases: [['unknown decision', { username: 'demo', status: 'pending' }, '参数 status 无效']] },
  'POST /__admin/wallet/kyc/refusals': { send: 'json', cases: [['missing reason', { idCard: '1' }, '缺少参数 reason']] },
  'POST /__admin/wallet/rules': {
    send: 'json',
    cases: [
      ['nothing to change', {}, '参数 body 无效'],
      ['fee rate with three decimals', { withdrawFeeRate: '0.295' }, '参数 withdrawFeeRate 无效'],
      ['unknown tax method', { taxMethod: 'NONE' }, '参数 taxMethod 无效'],
    ],
  },
  'POST /__admin/premium-ids': {
    send: 'json',
    cases: [
      ['unknown level', { entries: [{ number: '99999', level: 'C', priceCents: 100 }] }, '参数 entries[0].level 无效'],
      ['no entries', { entries: [] }, '参数 entries 无效'],
    ],
  },
  'GET /__admin/premium-ids/purchases': { send: 'path', cases: [['missing account', '/__admin/premium-ids/purchases', '缺少参数 username']] },
  'GET /app/setting/cancel/smsCode': { send: 'path', cases: [['extra query', '/app/setting/cancel/smsCode?phonenumber=1', '不支持的参数 phonenumber']] },
  'GET /app/setting/cancel': { send: 'path', cases: [['extra query', '/app/setting/cancel?userId=1', '不支持的参数 userId']] },
  'POST /app/setting/cancel': {
    send: 'json',
    cases: [
      ['missing code', { reason: 'x' }, '缺少参数 smsCode'],
      ['reason too long', { smsCode: '123456', reason: 'x'.repeat(501) }, '参数 reason 无效'],
      ['not an object', '123456', '参数 body 应为 object'],
    ],
  },
  'PUT /app/setting/cancel/revoke': { send: 'json', cases: [['extra member', { userId: '1' }, '不支持的参数 userId']] },
  'GET /__admin/sms-codes': {
    send: 'path',
    cases: [
      ['missing purpose', '/__admin/sms-codes?phonenumber=13800000001', '缺少参数 type'],
      ['unknown purpose', '/__admin/sms-codes?phonenumber=13800000001&type=any', '参数 type 无效'],
      ['number not digits', '/__admin/sms-codes?phonenumber=abc&type=login', '参数 phonenumber 无效'],
    ],
  },
  'POST /__admin/sms-codes': { send: 'json', cases: [['missing purpose', { phonenumber: '13800000001' }, '缺少参数 type']] },
  'POST /__admin/app-settings': {
    send: 'json',
    cases: [
      ['nothing to change', {}, '参数 body 无效'],
      ['unknown group', { wallet: { enabled: true } }, '不支持的参数 wallet'],
      ['unknown switch', { features: { chatEnabled: true } }, '不支持的参数 features.chatEnabled'],
      [
        'rule without a code',
        { features: { featureEntitlements: { rules: [{ enabled: true }] } } },
        '缺少参数 features.featureEntitlements.rules[0].featureCode',
      ],
      ['version not a version', { update: { latestVersion: 'next' } }, '参数 update.latestVersion 无效'],
    ],
  },
  'POST /__admin/account-security': {
    send: 'json',
    cases: [
      ['nothing to change', { username: 'demo' }, '参数 body 无效'],
      ['unknown wallet state', { username: 'demo', wallet: { walletStatus: '5' } }, '参数 wallet.walletStatus 无效'],
      ['not a decision', { username: 'demo', cancel: { status: 'applied' } }, '参数 cancel.status 无效'],
    ],
  },
  'POST /__admin/app-settings/feedback/reply': {
    send: 'json',
    cases: [
      ['missing id', { reply: 'x' }, '缺少参数 id'],
      ['nothing to change', { id: '1' }, '缺少参数 status 或 reply'],
      ['unknown status', { id: '1', status: 'done' }, '参数 status 无效'],
    ],
  },
  'POST /__admin/chat/users': {
    send: 'json',
    cases: [
      ['empty list', { users: [] }, '参数 users 无效'],
      ['missing id', { users: [{ nick: 'x' }] }, '缺少参数 users[0].userID'],
      ['extra member', { users: [{ userID: 'x', role: 'admin' }] }, '不支持的参数 users[0].role'],
    ],
  },
  'POST /__admin/chat/groups': {
    send: 'json',
    cases: [
      ['missing owner', { name: 'g' }, '缺少参数 ownerID'],
      ['unknown type', { ownerID: 'a', type: 'Club' }, '参数 type 无效'],
      ['owner role in the list', { ownerID: 'a', memberList: [{ userID: 'b', role: 'Owner' }] }, '参数 memberList[0].role 无效'],
    ],
  },
  'POST /__admin/chat/messages': {
    send: 'json',
    cases: [
      ['missing sender', { message: { conversationType: 'C2C', to: 'b', type: 'TIMTextElem', payload: { text: '' } } }, '缺少参数 from'],
      [
        'unknown conversation type',
        { from: 'a', message: { conversationType: 'ROOM', to: 'b', type: 'TIMTextElem', payload: {} } },
        '参数 message.conversationType 无效',
      ],
      [
        'payload not an object',
        { from: 'a', message: { conversationType: 'C2C', to: 'b', type: 'TIMTextElem', payload: 'hi' } },
        '参数 message.payload 应为 object',
      ],
      [
        'unknown peer',
        { from: 'administrator', message: { conversationType: 'C2C', to: 'nobody', type: 'TIMTextElem', payload: { text: 'x' } } },
        '20003 对方账号不存在',
      ],
      [
        'payload without its text',
        { from: 'administrator', message: { conversationType: 'C2C', to: 'quillo_notice', type: 'TIMTextElem', payload: {} } },
        '2803 参数错误：payload.text',
      ],
    ],
  },
  'POST /__admin/chat/sig': {
    send: 'json',
    cases: [
      ['missing user', {}, '缺少参数 userID'],
      ['lifetime not whole', { userID: 'a', ttlSeconds: 1.5 }, '参数 ttlSeconds 应为 integer'],
    ],
  },
  'POST /__admin/chat/relations': {
    send: 'json',
    cases: [
      ['unknown kind', { userID: 'a', kind: 'friends', userIDList: [], isAdd: true }, '参数 kind 无效'],
      ['missing flag', { userID: 'a', kind: 'blacklist', userIDList: ['b'] }, '缺少参数 isAdd'],
    ],
  },
  'POST /__admin/chat/remark': { send: 'json', cases: [['missing remark', { userID: 'a', peerID: 'b' }, '缺少参数 remark']] },
  'POST /__admin/chat/switches': {
    send: 'json',
    cases: [
      ['unknown op', { op: 'hack', failure: { code: 1 } }, '2803 参数错误：op'],
      ['failure without a code', { op: 'translateText', failure: { message: 'x' } }, '缺少参数 failure.code'],
    ],
  },
  'POST /__admin/chat/rules': {
    send: 'json',
    cases: [
      ['no rule', {}, '参数 body 无效'],
      ['not a flag', { nonMutualOneMessage: 'on' }, '参数 nonMutualOneMessage 应为 boolean'],
      ['unknown rule', { friendsOnly: true }, '不支持的参数 friendsOnly'],
      ['drop logins not a flag', { dropLogins: 1 }, '参数 dropLogins 应为 boolean'],
    ],
  },
  'POST /__admin/chat/drop': { send: 'json', cases: [['missing user', {}, '缺少参数 userID']] },
  'POST /__admin/chat/push-faults': { send: 'json', cases: [['missing mode', { userID: 'alice' }, '缺少参数 mode']] },
  'POST /__admin/chat/silence': { send: 'json', cases: [['missing user', {}, '缺少参数 userID']] },
  'POST /__admin/chat/read': { send: 'json', cases: [['missing conversation', { userID: 'a' }, '缺少参数 conversationID']] },
  'POST /__admin/signin/captcha': { send: 'json', cases: [['not a flag', { enabled: 'yes' }, '参数 enabled 应为 boolean']] },
  'GET /__admin/signin/captcha': { send: 'path', cases: [['missing uuid', '/__admin/signin/captcha', '缺少参数 uuid']] },
  'POST /__admin/signin/register-config': {
    send: 'json',
    cases: [
      ['no switch', {}, '参数 body 无效'],
      ['not a flag', { registerUser: 1 }, '参数 registerUser 应为 boolean'],
      ['unknown switch', { registerAll: true }, '不支持的参数 registerAll'],
    ],
  },
  'GET /__admin/signin/scan-sessions': { send: 'path', cases: [['extra query', '/__admin/signin/scan-sessions?secret=1', '不支持的参数 secret']] },
  'POST /__admin/signin/scan-sessions/confirm': { send: 'json', cases: [['missing account', { sid: 'abc' }, '缺少参数 username']] },
  'POST /__admin/signin/scan-sessions/cancel': { send: 'json', cases: [['missing sid', {}, '缺少参数 sid']] },
  'POST /__admin/signin/scan-sessions/expire': { send: 'json', cases: [['extra member', { sid: 'abc', at: 1 }, '不支持的参数 at']] },
  'PUT /app/user/profile': {
    send: 'json',
    cases: [
      ['no member', {}, '参数 body 无效'],
      ['gender not a choice', { sex: 1 }, '参数 sex 无效'],
      ['tags as text', { profileTags: '王者,夜猫子' }, '参数 profileTags 应为 array'],
      ['another account named', { nickname: 'x', userId: '1' }, '不支持的参数 userId'],
    ],
  },
  'GET /app/avatar/defaults': { send: 'path', cases: [['extra query', '/app/avatar/defaults?all=1', '不支持的参数 all']] },
  'GET /avatars/default/:file': { send: 'path', cases: [['not a picture name', '/avatars/default/..%2Fseed.json', '参数 file 无效']] },
  'GET /app/member/config': {
    send: 'path',
    cases: [
      ['missing platform', '/app/member/config', '缺少参数 platform'],
      ['extra query', '/app/member/config?platform=pc&userId=1', '不支持的参数 userId'],
    ],
  },
  'GET /app/member/me': { send: 'path', cases: [['another account named', '/app/member/me?userId=1', '不支持的参数 userId']] },
  'POST /app/member/growth/check-in': { send: 'json', cases: [['extra member', { date: '2026-01-01' }, '不支持的参数 date']] },
  'GET /app/report/reasons': {
    send: 'path',
    cases: [
      ['missing scene', '/app/report/reasons', '缺少参数 sceneType'],
      ['unknown scene', '/app/report/reasons?sceneType=SHOP', '参数 sceneType 无效'],
    ],
  },
  'GET /app/report/target': {
    send: 'path',
    cases: [
      ['missing account', '/app/report/target', '缺少参数 account'],
      ['account too long', `/app/report/target?account=${'x'.repeat(101)}`, '参数 account 无效'],
    ],
  },
  'POST /app/report/user': {
    send: 'json',
    cases: [
      ['missing screenshots', { targetPublicUserId: '1', sceneType: 'CHAT', reasonCode: 'ABUSE' }, '缺少参数 evidenceOssIds'],
      ['screenshot not an id', { targetPublicUserId: '1', sceneType: 'CHAT', reasonCode: 'ABUSE', evidenceOssIds: ['a.png'] }, '参数 evidenceOssIds[0] 无效'],
      ['unknown scene', { targetPublicUserId: '1', sceneType: 'SHOP', reasonCode: 'ABUSE', evidenceOssIds: [] }, '参数 sceneType 无效'],
      ['reporter named', { targetPublicUserId: '1', sceneType: 'CHAT', reasonCode: 'ABUSE', evidenceOssIds: [], reporterId: '2' }, '不支持的参数 reporterId'],
    ],
  },
  'GET /app/report/my': {
    send: 'path',
    cases: [
      ['page size 0', '/app/report/my?pageSize=0', '参数 pageSize 无效'],
      ['another account named', '/app/report/my?userId=1', '不支持的参数 userId'],
    ],
  },
  'GET /app/report/my/:id': { send: 'path', cases: [['id not a number', '/app/report/my/abc', '参数 id 无效']] },
  'GET /app/report/blackroom': { send: 'path', cases: [['limit over 100', '/app/report/blackroom?limit=101', '参数 limit 无效']] },
  'GET /app/report/blackroom/:id': { send: 'path', cases: [['id not a number', '/app/report/blackroom/0', '参数 id 无效']] },
  'GET /__admin/reports': { send: 'path', cases: [['extra query', '/__admin/reports?reporter=demo', '不支持的参数 reporter']] },
  'POST /__admin/reports/decide': {
    send: 'json',
    cases: [
      ['missing status', { id: '1' }, '缺少参数 status'],
      ['unknown duration', { id: '1', status: 'APPROVED', resultAction: 'BAN', banDurationCode: '12h' }, '参数 banDurationCode 无效'],
    ],
  },
  'POST /__admin/reports/blackroom': {
    send: 'json',
    cases: [
      ['unknown scope', { username: 'demo', scope: 'GROUP', reasonLabel: 'a', banDurationCode: '7d' }, '参数 scope 无效'],
      ['duration not a code', { username: 'demo', scope: 'ACCOUNT', reasonLabel: 'a', banDurationCode: '7' }, '参数 banDurationCode 无效'],
    ],
  },
  'GET /__admin/reports/blackroom': { send: 'path', cases: [['extra query', '/__admin/reports/blackroom?scope=ACCOUNT', '不支持的参数 scope']] },
  'GET /app/staff/capabilities': { send: 'path', cases: [['extra query', '/app/staff/capabilities?userId=1', '不支持的参数 userId']] },
  'GET /app/provider/identity': { send: 'path', cases: [['extra query', '/app/provider/identity?userId=1', '不支持的参数 userId']] },
  'GET /app/announcement/popup': {
    send: 'path',
    cases: [
      ['missing platform', '/app/announcement/popup', '缺少参数 platform'],
      ['unknown platform', '/app/announcement/popup?platform=tv', '参数 platform 无效'],
    ],
  },
  'POST /__admin/workspace/roles': {
    send: 'json',
    cases: [
      ['unknown role', { username: 'demo', role: 'ADMIN', granted: true }, '参数 role 无效'],
      ['grant not a flag', { username: 'demo', role: 'HR_SERVICE', granted: 'yes' }, '参数 granted 应为 boolean'],
      ['missing account', { role: 'HR_SERVICE', granted: true }, '缺少参数 username'],
    ],
  },
  'POST /__admin/workspace/provider': { send: 'json', cases: [['missing flag', { username: 'demo' }, '缺少参数 provider']] },
  'POST /__admin/workspace/announcement-popup': {
    send: 'json',
    cases: [
      ['missing popup', {}, '缺少参数 popup'],
      ['id not a number', { popup: { id: 'x', contentHtml: '<p>a</p>' } }, '参数 popup.id 无效'],
      ['extra member', { popup: { id: '1', contentHtml: '<p>a</p>', script: 'x' } }, '不支持的参数 popup.script'],
    ],
  },
  'GET /app/providers/service-tags': {
    send: 'path',
    cases: [
      ['missing ids', '/app/providers/service-tags', '缺少参数 imUserIds'],
      ['empty id in the list', '/app/providers/service-tags?imUserIds=a,,b', '参数 imUserIds 无效'],
    ],
  },
  'POST /__admin/conversations/service-tags': {
    send: 'json',
    cases: [
      ['unknown type', { imUserId: 'p1', serviceTypes: ['MASSAGE'] }, '参数 serviceTypes[0] 无效'],
      ['missing types', { imUserId: 'p1' }, '缺少参数 serviceTypes'],
    ],
  },
  'POST /__admin/conversations/seed': {
    send: 'json',
    cases: [
      ['count over the cap', { userID: 'u', count: 10_001 }, '参数 count 无效'],
      ['missing user', { count: 3 }, '缺少参数 userID'],
    ],
  },
  'GET /__admin/chat/state': { send: 'path', cases: [['extra query', '/__admin/chat/state?userID=a', '不支持的参数 userID']] },
  'GET /app/emoji/tabs': {
    send: 'path',
    cases: [['extra query', '/app/emoji/tabs?all=1', '不支持的参数 all']],
  },
  'GET /app/emoji/favorite/list': {
    send: 'path',
    cases: [['extra query', '/app/emoji/favorite/list?page=1', '不支持的参数 page']],
  },
  'POST /app/emoji/favorite/:id': {
    send: 'json',
    cases: [['id not a number', {}, '参数 id 无效']],
  },
  'DELETE /app/emoji/favorite/:id': {
    send: 'json',
    cases: [['id not a number', {}, '参数 id 无效']],
  },
  'GET /app/emoji/store/packs': {
    send: 'path',
    cases: [['extra query', '/app/emoji/store/packs?free=1', '不支持的参数 free']],
  },
  'GET /app/emoji/store/packs/:id': {
    send: 'path',
    cases: [['id not a number', '/app/emoji/store/packs/abc', '参数 id 无效']],
  },
  'POST /app/emoji/store/packs/:id/purchase': {
    send: 'json',
    cases: [['id not a number', {}, '参数 id 无效']],
  },
  'GET /app/emoji/my/packs': {
    send: 'path',
    cases: [['extra query', '/app/emoji/my/packs?x=1', '不支持的参数 x']],
  },
  'GET /app/emoji/my/panel/packs': {
    send: 'path',
    cases: [['extra query', '/app/emoji/my/panel/packs?x=1', '不支持的参数 x']],
  },
  'POST /app/emoji/my/panel/packs/:id': {
    send: 'json',
    cases: [['id not a number', {}, '参数 id 无效']],
  },
  'DELETE /app/emoji/my/panel/packs/:id': {
    send: 'json',
    cases: [['id not a number', {}, '参数 id 无效']],
  },
  'GET /app/emoji/asset/:id': {
    send: 'path',
    cases: [['id not a number', '/app/emoji/asset/0', '参数 id 无效']],
  },
  'GET /emoji/files/:name': {
    send: 'path',
    cases: [['not a sticker file', '/emoji/files/..%2Fseed.json', '参数 name 无效']],
  },
  'GET /media/:name': {
    send: 'path',
    cases: [['not a committed clip', '/media/..%2Fseed.json', '参数 name 无效']],
  },
  'GET /link-pages/:name': {
    send: 'path',
    cases: [
      ['an unknown page', '/link-pages/none', '参数 name 无效'],
      ['extra query', '/link-pages/weekend-cup?x=1', '不支持的参数 x'],
    ],
  },
  'GET /app/short-video/page': { send: 'path', cases: [['extra query', '/app/short-video/page?gameId=1', '不支持的参数 gameId']] },
  'POST /app/short-video/favorite': {
    send: 'json',
    cases: [
      ['missing video', { title: 'x' }, '缺少参数 resourceId'],
      ['extra member', { resourceId: '3101', videoUrl: 'https://example.test/v.mp4' }, '不支持的参数 videoUrl'],
      ['negative likes', { resourceId: '3101', likeCount: -1 }, '参数 likeCount 无效'],
    ],
  },
  'DELETE /app/short-video/favorite/:id': { send: 'path', cases: [['id not a number', '/app/short-video/favorite/x1', '参数 id 无效']] },
  'GET /app/short-video/favorite/page': { send: 'path', cases: [['page too large', '/app/short-video/favorite/page?pageSize=101', '参数 pageSize 无效']] },
  'GET /app/short-video/favorite/count': { send: 'path', cases: [['extra query', '/app/short-video/favorite/count?userId=1', '不支持的参数 userId']] },
  'POST /__admin/star-show/queue': {
    send: 'json',
    cases: [
      ['no ids', { username: 'demo', ids: [] }, '参数 ids 无效'],
      ['missing account', { ids: [3101] }, '缺少参数 username'],
    ],
  },
  'POST /__admin/star-show/title': {
    send: 'json',
    cases: [
      ['missing video', { title: 'x' }, '缺少参数 id'],
      ['repeat past the cap', { id: 3101, title: 'x', repeat: 100001 }, '参数 repeat 无效'],
    ],
  },
  'GET /__admin/star-show/favorites': { send: 'path', cases: [['missing account', '/__admin/star-show/favorites', '缺少参数 username']] },
  'GET /app/quick-phrase/panel': {
    send: 'path',
    cases: [
      ['missing peer', '/app/quick-phrase/panel?conversationType=C2C', '缺少参数 peerId'],
      ['unknown conversation type', '/app/quick-phrase/panel?conversationType=X&peerId=a', '参数 conversationType 无效'],
    ],
  },
  'POST /app/quick-phrase/personal': {
    send: 'json',
    cases: [
      ['unknown role', { roleType: 'ADMIN', content: 'a' }, '参数 roleType 无效'],
      ['too many pictures', { roleType: 'USER', content: 'a', imageOssIds: ['1', '2', '3', '4'] }, '参数 imageOssIds 无效'],
    ],
  },
  'PUT /app/quick-phrase/personal/:id': {
    send: 'json',
    cases: [['id not a number', { version: 0, content: 'a' }, '参数 id 无效']],
  },
  'DELETE /app/quick-phrase/personal/:id': {
    send: 'json',
    cases: [['id not a number', {}, '参数 id 无效']],
  },
  'PUT /app/quick-phrase/personal/sort': {
    send: 'json',
    cases: [['ids not a list', { roleType: 'USER', ids: '1' }, '参数 ids 应为 array']],
  },
  'GET /__admin/quick-phrases': {
    send: 'path',
    cases: [['missing account', '/__admin/quick-phrases', '缺少参数 username']],
  },
  'GET /__admin/chat/messages': {
    send: 'path',
    cases: [['missing conversation', '/__admin/chat/messages?userID=a', '缺少参数 conversationID']],
  },
  'GET /__admin/emoji': {
    send: 'path',
    cases: [['missing account', '/__admin/emoji', '缺少参数 username']],
  },
  'POST /__admin/emoji/grant': {
    send: 'json',
    cases: [['pack id not a number', { username: 'demo', packId: 'x' }, '参数 packId 无效']],
  },
  'POST /__admin/emoji/packs': {
    send: 'json',
    cases: [['too many stickers', { title: '大', stickerCount: 2001 }, '参数 stickerCount 无效']],
  },
  'GET /app/gift/list': { send: 'path', cases: [['extra query', '/app/gift/list?all=1', '不支持的参数 all']] },
  'GET /gift-assets/:name': { send: 'path', cases: [['not a picture name', '/gift-assets/..%2Fseed.json', '参数 name 无效']] },
  'POST /app/gift/send': {
    send: 'encrypted',
    cases: [
      ['missing fund password', { giftId: '1', receiverImUserId: 'u1', scene: 'c2c', requestId: 'r1' }, '缺少参数 fundPassword'],
      ['unknown scene', { giftId: '1', receiverImUserId: 'u1', scene: 'all', requestId: 'r1', fundPassword: '123456' }, '参数 scene 无效'],
      [
        'payer named',
        { giftId: '1', receiverImUserId: 'u1', scene: 'c2c', requestId: 'r1', fundPassword: '123456', senderImUserId: 'u2' },
        '不支持的参数 senderImUserId',
      ],
    ],
  },
  'POST /app/gift/order/send': {
    send: 'encrypted',
    cases: [['missing request id', { orderId: '1', giftId: '1', fundPassword: '123456' }, '缺少参数 requestId']],
  },
  'GET /app/gift/order/effects/pending': { send: 'path', cases: [['extra query', '/app/gift/order/effects/pending?userId=1', '不支持的参数 userId']] },
  'POST /app/gift/order/effects/shown': { send: 'json', cases: [['not a list', { giftNos: 'G1' }, '参数 giftNos 应为 array']] },
  'GET /__admin/gifts/balance': { send: 'path', cases: [['missing account', '/__admin/gifts/balance', '缺少参数 username']] },
  'PUT /__admin/gifts/balance': { send: 'json', cases: [['missing amount', { username: 'demo' }, '缺少参数 balanceCents']] },
  'GET /app/minor/status': { send: 'path', cases: [['extra query', '/app/minor/status?userId=1', '不支持的参数 userId']] },
  'POST /app/minor/enable': { send: 'encrypted', cases: [['missing confirmation', { password: '2468' }, '缺少参数 confirmPassword']] },
  'POST /app/minor/disable': { send: 'encrypted', cases: [['missing password', {}, '缺少参数 password']] },
  'POST /app/minor/unlock': { send: 'encrypted', cases: [['password as number', { password: 2468 }, '参数 password 应为 string']] },
  'POST /app/minor/heartbeat': {
    send: 'json',
    cases: [
      ['over 90 seconds', { seconds: 91 }, '参数 seconds 无效'],
      ['negative', { seconds: -1 }, '参数 seconds 无效'],
      ['fraction', { seconds: 1.5 }, '参数 seconds 应为 integer'],
    ],
  },
  'GET /app/minor/reset/smsCode': { send: 'path', cases: [['extra query', '/app/minor/reset/smsCode?phonenumber=1', '不支持的参数 phonenumber']] },
  'POST /app/minor/reset/request': { send: 'encrypted', cases: [['missing code', {}, '缺少参数 smsCode']] },
  'GET /__admin/youth': { send: 'path', cases: [['missing account', '/__admin/youth', '缺少参数 username']] },
  'POST /__admin/youth': {
    send: 'json',
    cases: [
      ['bad curfew', { username: 'demo', curfewStart: '24:00' }, '参数 curfewStart 无效'],
      ['bad password', { username: 'demo', password: '12a4' }, '参数 password 无效'],
    ],
  },
  'POST /__admin/youth/clock': { send: 'json', cases: [['missing shift', { username: 'demo' }, '缺少参数 ms']] },
  'POST /app/follow': {
    send: 'json',
    cases: [
      ['missing target', {}, '缺少参数 targetUserId'],
      ['leading zero', { targetUserId: '0123' }, '参数 targetUserId 无效'],
      ['number instead of text', { targetUserId: 12 }, '参数 targetUserId 应为 string'],
    ],
  },
  'POST /app/follow/cancel': { send: 'json', cases: [['extra member', { targetUserId: '1', care: true }, '不支持的参数 care']] },
  'POST /app/follow/block': { send: 'json', cases: [['missing target', {}, '缺少参数 targetUserId']] },
  'POST /app/follow/unblock': { send: 'json', cases: [['not digits', { targetUserId: 'u1' }, '参数 targetUserId 无效']] },
  'POST /app/follow/care': { send: 'json', cases: [['care as text', { targetUserId: '1', care: 'true' }, '参数 care 应为 boolean']] },
  'PUT /app/follow/remark': {
    send: 'json',
    cases: [
      ['missing remark', { targetUserId: '1' }, '缺少参数 remark'],
      ['remark too long', { targetUserId: '1', remark: 'x'.repeat(65) }, '参数 remark 无效'],
    ],
  },
  'POST /app/follow/overlay': {
    send: 'json',
    cases: [
      ['empty list', { imUserIds: [] }, '参数 imUserIds 无效'],
      ['over 100 ids', { imUserIds: Array.from({ length: 101 }, (_, i) => `u${i}`) }, '参数 imUserIds 无效'],
    ],
  },
  'GET /app/follow/:kind': {
    send: 'path',
    cases: [
      ['unknown list', '/app/follow/strangers?pageNum=1&pageSize=20', '参数 kind 无效'],
      ['missing page size', '/app/follow/mutual?pageNum=1', '缺少参数 pageSize'],
    ],
  },
  'POST /app/group/dissolve': { send: 'json', cases: [['missing group', {}, '缺少参数 imGroupId']] },
  'GET /app/user/query': { send: 'path', cases: [['extra query', '/app/user/query?userId=1', '不支持的参数 userId']] },
  'GET /app/search/users': { send: 'path', cases: [['missing id', '/app/search/users', '缺少参数 userId']] },
  'GET /app/announcement/list': { send: 'path', cases: [['missing platform', '/app/announcement/list', '缺少参数 platform']] },
  'GET /app/announcement/banner': { send: 'path', cases: [['unknown platform', '/app/announcement/banner?platform=tv', '参数 platform 无效']] },
  'POST /__admin/relations/announcements': {
    send: 'json',
    cases: [
      ['missing content', { title: 'a' }, '缺少参数 contentHtml'],
      ['cover not a web address', { title: 'a', contentHtml: '<p>x</p>', coverUrl: 'javascript:alert(1)' }, '参数 coverUrl 无效'],
    ],
  },
  'GET /app/announcement/:id': { send: 'path', cases: [['id not a number', '/app/announcement/abc?platform=desktop', '参数 id 无效']] },
  'GET /app/notice/unreadCounts': { send: 'path', cases: [['extra query', '/app/notice/unreadCounts?domain=HR', '不支持的参数 domain']] },
  'GET /app/notice/domainTotals': { send: 'path', cases: [['extra query', '/app/notice/domainTotals?x=1', '不支持的参数 x']] },
  'GET /app/notice/page': {
    send: 'path',
    cases: [
      ['unknown domain', '/app/notice/page?domain=GAME', '参数 domain 无效'],
      ['page over 100', '/app/notice/page?pageSize=101', '参数 pageSize 无效'],
      ['unknown read flag', '/app/notice/page?readFlag=2', '参数 readFlag 无效'],
    ],
  },
  'POST /app/notice/:id/read': { send: 'json', path: '/app/notice/abc/read', cases: [['id not a number', {}, '参数 id 无效']] },
  'POST /app/notice/deleteBatch': {
    send: 'json',
    cases: [
      ['no ids', { ids: [] }, '参数 ids 无效'],
      ['id not a number', { ids: ['x'] }, '参数 ids[0] 无效'],
      ['missing ids', {}, '缺少参数 ids'],
    ],
  },
  'POST /__admin/notices/add': {
    send: 'json',
    cases: [
      ['unknown domain', { username: 'demo', notices: [{ domain: 'GAME', title: 'x' }] }, '参数 notices[0].domain 无效'],
      ['missing title', { username: 'demo', notices: [{ domain: 'HR' }] }, '缺少参数 notices[0].title'],
    ],
  },
  'GET /__admin/notices/list': { send: 'path', cases: [['missing account', '/__admin/notices/list', '缺少参数 username']] },
  'GET /app/order-quotes/awaiting-accept': { send: 'path', cases: [['extra query', '/app/order-quotes/awaiting-accept?peer=1', '不支持的参数 peer']] },
  'GET /__admin/relations': { send: 'path', cases: [['missing account', '/__admin/relations', '缺少参数 username']] },
  'POST /__admin/relations': { send: 'json', cases: [['missing target', { username: 'demo' }, '缺少参数 target']] },
  'POST /__admin/relations/list-badges/vip': { send: 'json', cases: [['level over 10', { username: 'demo', vipLevel: 11 }, '参数 vipLevel 无效']] },
  'POST /__admin/relations/list-badges/awaiting': { send: 'json', cases: [['missing buyer', { username: 'staff', quoteId: '1' }, '缺少参数 buyer']] },
  'POST /__admin/relations/list-badges/announcements': {
    send: 'json',
    cases: [['announcement without content', { announcements: [{ id: '1', title: 'a' }] }, '缺少参数 announcements[0].contentHtml']],
  },
  'GET /app/im/forbiddenWords': { send: 'path', cases: [['extra query', '/app/im/forbiddenWords?version=1&all=1', '不支持的参数 all']] },
  'POST /app/favorite': {
    send: 'json',
    cases: [
      ['unknown element type', { conversationId: 'c2c_u1', msgKey: 'k', elemType: 2, fromUserId: 'u1', msgTime: 1, summary: 's' }, '参数 elemType 无效'],
      [
        'conversation without its kind',
        { conversationId: 'u1', msgKey: 'k', elemType: 1, fromUserId: 'u1', msgTime: 1, summary: 's' },
        '参数 conversationId 无效',
      ],
      ['missing key', { conversationId: 'c2c_u1', elemType: 1, fromUserId: 'u1', msgTime: 1, summary: 's' }, '缺少参数 msgKey'],
    ],
  },
  'GET /app/favorite/page': {
    send: 'path',
    cases: [
      ['page zero', '/app/favorite/page?pageNum=0', '参数 pageNum 无效'],
      ['unknown element type', '/app/favorite/page?elemType=2', '参数 elemType 无效'],
    ],
  },
  'GET /app/favorite/counts': { send: 'path', cases: [['extra query', '/app/favorite/counts?elemType=1', '不支持的参数 elemType']] },
  'DELETE /app/favorite/:id': { send: 'path', cases: [['id not a number', '/app/favorite/x1', '参数 id 无效']] },
  'GET /__admin/favorites': { send: 'path', cases: [['missing account', '/__admin/favorites', '缺少参数 username']] },
  'POST /__admin/favorites/copy': { send: 'json', cases: [['fails not a boolean', { fails: 'yes' }, '参数 fails 应为 boolean']] },
  'GET /app/group/resolveByImGroupId': { send: 'path', cases: [['missing group', '/app/group/resolveByImGroupId', '缺少参数 imGroupId']] },
  'GET /app/group/detail': { send: 'path', cases: [['bad group id', '/app/group/detail?imGroupId=a%20b', '参数 imGroupId 无效']] },
  'PUT /app/group/profile': {
    send: 'json',
    cases: [
      ['name too long', { imGroupId: 'g1', groupName: 'x'.repeat(33) }, '参数 groupName 无效'],
      ['foreign face id', { imGroupId: 'g1', faceOssId: 'x1' }, '参数 faceOssId 无效'],
    ],
  },
  'PUT /app/provider/accept-status': {
    send: 'json',
    cases: [['unknown status', { acceptStatus: 'ONLINE', version: 1 }, '参数 acceptStatus 无效']],
  },
  'PUT /app/provider/home-list-visible': {
    send: 'json',
    cases: [['visible as text', { visible: 'yes', version: 1 }, '参数 visible 应为 boolean']],
  },
  'PUT /app/provider/packages/listing': {
    send: 'json',
    cases: [['package id not digits', { authorizationId: 'a1', packageTemplateId: '1/2', listed: true }, '参数 packageTemplateId 无效']],
  },
  'PUT /app/provider/service-zones': {
    send: 'json',
    cases: [['zone id not digits', { authorizationId: 'a1', zoneIds: ['x'] }, '参数 zoneIds[0] 无效']],
  },
  'PUT /app/provider/page': {
    send: 'json',
    cases: [
      [
        'announcement too long',
        { announcement: 'x'.repeat(31), coverAssetId: 'neon', coverOssId: null, mediaOssIds: [], profileVersion: 1, shopVersion: 1 },
        '参数 announcement 无效',
      ],
    ],
  },
  'PUT /app/provider/page/skill': {
    send: 'json',
    cases: [['skill image id not digits', { skillText: '', skillImageOssIds: ['../1'], profileVersion: 1 }, '参数 skillImageOssIds[0] 无效']],
  },
  'PUT /app/provider/page/games': {
    send: 'json',
    cases: [['four games', { displayGameIds: ['1', '2', '3', '4'], profileVersion: 1 }, '参数 displayGameIds 无效']],
  },
  'PUT /app/provider/page/tags': {
    send: 'json',
    cases: [['tag too long', { tags: ['x'.repeat(13)], tagColors: [], shopVersion: 1 }, '参数 tags[0] 无效']],
  },
  'GET /app/group/canCreate': {
    send: 'path',
    cases: [['extra query', '/app/group/canCreate?who=1', '不支持的参数 who']],
  },
  'POST /app/group': {
    send: 'json',
    cases: [
      ['another type', { groupType: 'Work', groupName: 'a', memberUserIds: [] }, '参数 groupType 无效'],
      ['name too long', { groupType: 'Community', groupName: 'x'.repeat(31), memberUserIds: [] }, '参数 groupName 无效'],
      ['missing members', { groupType: 'Community', groupName: 'a' }, '缺少参数 memberUserIds'],
    ],
  },
  'GET /app/group/resolve': { send: 'path', cases: [['number with a path', '/app/group/resolve?groupNo=1%2F2', '参数 groupNo 无效']] },
  'PUT /app/group/notice': { send: 'json', cases: [['missing text', { imGroupId: 'g1' }, '缺少参数 text']] },
  'PUT /app/group/introduction': { send: 'json', cases: [['text not text', { imGroupId: 'g1', text: 5 }, '参数 text 应为 string']] },
  'GET /app/group/community': { send: 'path', cases: [['page too large', '/app/group/community?pageNum=1&pageSize=500', '参数 pageSize 无效']] },
  'GET /app/group/community/games': { send: 'path', cases: [['extra query', '/app/group/community/games?x=1', '不支持的参数 x']] },
  'GET /app/games': { send: 'path', cases: [['extra query', '/app/games?x=1', '不支持的参数 x']] },
  'POST /__admin/groups/can-create': { send: 'json', cases: [['missing switch', { username: 'demo' }, '缺少参数 canCreate']] },
  'GET /__admin/groups/records': { send: 'path', cases: [['extra query', '/__admin/groups/records?x=1', '不支持的参数 x']] },
  'POST /app/group/nameCard/clear': { send: 'json', cases: [['extra member', { imGroupId: 'g1', userId: 'u1' }, '不支持的参数 userId']] },
  'POST /__admin/chat-view/forbidden-words': { send: 'json', cases: [['blank word', { words: [''] }, '参数 words[0] 无效']] },
  'POST /__admin/chat-view/history': {
    send: 'json',
    cases: [
      ['count over the cap', { userID: 'u', peerID: 'p', count: 2001 }, '参数 count 无效'],
      ['neither peer nor group', { userID: 'u', count: 3 }, '需要 peerID 或 groupID 之一'],
    ],
  },
  'GET /app/providers/page': {
    send: 'path',
    cases: [
      ['missing page', '/app/providers/page', '缺少参数 pageNum'],
      ['unknown service type', '/app/providers/page?pageNum=1&serviceType=OTHER', '参数 serviceType 无效'],
      ['keyword over 30', `/app/providers/page?pageNum=1&keyword=${'a'.repeat(31)}`, '参数 keyword 无效'],
    ],
  },
  'GET /app/providers/rank': { send: 'path', cases: [['unknown period', '/app/providers/rank?metric=orders&period=year', '参数 period 无效']] },
  'GET /app/providers/badges': { send: 'path', cases: [['extra query', '/app/providers/badges?x=1', '不支持的参数 x']] },
  'GET /app/providers/list-display': { send: 'path', cases: [['extra query', '/app/providers/list-display?x=1', '不支持的参数 x']] },
  'GET /app/providers/:publicUserId': { send: 'path', cases: [['id with a path', '/app/providers/a%2Fb', '参数 publicUserId 无效']] },
  'GET /app/providers/:publicUserId/reviews': { send: 'path', cases: [['page too large', '/app/providers/1/reviews?pageSize=500', '参数 pageSize 无效']] },
  'GET /app/provider/favorite/page': { send: 'path', cases: [['extra query', '/app/provider/favorite/page?userId=1', '不支持的参数 userId']] },
  'POST /app/provider/favorite': { send: 'json', cases: [['missing id', {}, '缺少参数 publicUserId']] },
  'DELETE /app/provider/favorite/:publicUserId': { send: 'path', cases: [['id with a dot', '/app/provider/favorite/a.b', '参数 publicUserId 无效']] },
  'GET /app/service-orders/policy': { send: 'path', cases: [['extra query', '/app/service-orders/policy?x=1', '不支持的参数 x']] },
  'GET /app/provider/me': { send: 'path', cases: [['extra query', '/app/provider/me?userId=1', '不支持的参数 userId']] },
  'POST /app/service-orders': {
    send: 'json',
    cases: [
      ['missing request id', { authorizationId: 'a', packageTemplateId: 'p' }, '缺少参数 requestId'],
      ['zone not digits', { authorizationId: 'a', packageTemplateId: 'p', requestId: 'r', zoneId: 'x' }, '参数 zoneId 无效'],
      ['note over 200', { authorizationId: 'a', packageTemplateId: 'p', requestId: 'r', buyerNote: 'a'.repeat(201) }, '参数 buyerNote 无效'],
    ],
  },
  'POST /app/service-orders/:id/pay': {
    send: 'encrypted',
    path: '/app/service-orders/1/pay',
    cases: [['missing password', { requestId: 'r' }, '缺少参数 fundPassword']],
  },
  'GET /app/service-orders/page': {
    send: 'path',
    cases: [
      ['missing side', '/app/service-orders/page', '缺少参数 side'],
      ['lower-case status', '/app/service-orders/page?side=buyer&statuses=review', '参数 statuses 无效'],
      ['limit over 100', '/app/service-orders/page?side=buyer&limit=101', '参数 limit 无效'],
    ],
  },
  'GET /app/service-orders/status-counts': { send: 'path', cases: [['unknown side', '/app/service-orders/status-counts?side=staff', '参数 side 无效']] },
  'GET /app/service-orders/hall': { send: 'path', cases: [['extra query', '/app/service-orders/hall?gameId=1', '不支持的参数 gameId']] },
  'GET /app/service-orders/hall/channel': { send: 'path', cases: [['extra query', '/app/service-orders/hall/channel?x=1', '不支持的参数 x']] },
  'POST /app/service-orders/hall/leave': { send: 'json', cases: [['extra member', { all: true }, '不支持的参数 all']] },
  'GET /app/service-orders/:id': { send: 'path', cases: [['id not digits', '/app/service-orders/..%2F1', '参数 id 无效']] },
  'POST /app/service-orders/:id/actions': {
    send: 'json',
    path: '/app/service-orders/1/actions',
    cases: [
      ['unknown action', { action: 'PAY', version: 1 }, '参数 action 无效'],
      ['missing version', { action: 'ACCEPT' }, '缺少参数 version'],
      ['rating 6', { action: 'REVIEW', version: 1, rating: 6 }, '参数 rating 无效'],
    ],
  },
  'POST /app/service-orders/:id/grab': { send: 'json', path: '/app/service-orders/1/grab', cases: [['missing version', {}, '缺少参数 version']] },
  'POST /app/service-orders/:id/proofs': {
    send: 'json',
    path: '/app/service-orders/1/proofs',
    cases: [
      ['unknown kind', { proofKind: 'SELFIE', ossIds: ['1'], version: 1 }, '参数 proofKind 无效'],
      ['ten pictures at once', { proofKind: 'START', ossIds: Array.from({ length: 10 }, (_, n) => String(n + 1)), version: 1 }, '参数 ossIds 无效'],
    ],
  },
  'POST /app/service-orders/:id/disputes': {
    send: 'json',
    path: '/app/service-orders/1/disputes',
    cases: [['missing reason', { description: 'x' }, '缺少参数 reason']],
  },
  'POST /app/service-orders/disputes/:disputeId/cancel': {
    send: 'json',
    path: '/app/service-orders/disputes/1/cancel',
    cases: [['missing version', { reason: 'x' }, '缺少参数 version']],
  },
  'POST /app/service-orders/:id/group/join': {
    send: 'json',
    path: '/app/service-orders/1/group/join',
    cases: [['extra member', { userId: '1' }, '不支持的参数 userId']],
  },
  'POST /__admin/orders': {
    send: 'json',
    cases: [
      ['missing buyer', { orders: [{ status: 'HALL_OPEN' }] }, '缺少参数 orders[0].buyer'],
      ['unknown status', { orders: [{ buyer: 'demo', status: 'PAID' }] }, '参数 orders[0].status 无效'],
    ],
  },
  'POST /app/service-orders/external/bind': {
    send: 'json',
    path: '/app/service-orders/external/bind?externalOrderNo=AB-1234',
    cases: [['extra member', { userId: '1' }, '不支持的参数 userId']],
  },
  'GET /app/decorCover/list': {
    send: 'path',
    cases: [
      ['missing scene', '/app/decorCover/list', '缺少参数 sceneType'],
      ['unknown scene', '/app/decorCover/list?sceneType=avatar', '参数 sceneType 无效'],
    ],
  },
  'GET /decor/covers/:file': { send: 'path', cases: [['not a cover name', '/decor/covers/..%2Fseed.json', '参数 file 无效']] },
  'GET /app/referral/overview': { send: 'path', cases: [['extra query', '/app/referral/overview?userId=1', '不支持的参数 userId']] },
  'GET /app/referral/invitees': {
    send: 'path',
    cases: [
      ['missing page size', '/app/referral/invitees?pageNum=1', '缺少参数 pageSize'],
      ['page size over 50', '/app/referral/invitees?pageNum=1&pageSize=51', '参数 pageSize 无效'],
    ],
  },
  'POST /__admin/growth': { send: 'json', cases: [['missing value', { username: 'demo' }, '缺少参数 growthValue']] },
  'POST /__admin/referral/invitees': { send: 'json', cases: [['missing referrer', { invitees: [] }, '缺少参数 referrer']] },
  'POST /__admin/referral/config': { send: 'json', cases: [['rate over 1', { maxShareRate: 7 }, '参数 maxShareRate 无效']] },
  'GET /__admin/orders/order': { send: 'path', cases: [['missing id', '/__admin/orders/order', '缺少参数 id']] },
  'POST /__admin/orders/freeze': { send: 'json', cases: [['missing flag', { id: '1' }, '缺少参数 frozen']] },
  'POST /__admin/orders/dispute/decide': {
    send: 'json',
    cases: [['refund not whole cents', { id: '1', status: 'RESOLVED', buyerRefundCents: 1.5 }, '参数 buyerRefundCents 应为 integer']],
  },
  'POST /__admin/orders/entitlement': { send: 'json', cases: [['missing user', { active: false }, '缺少参数 username']] },
  'POST /__admin/orders/settings': { send: 'json', cases: [['rate over 100%', { incomeRateBasisPoints: 10001 }, '参数 incomeRateBasisPoints 无效']] },
  'POST /__admin/orders/templates': {
    send: 'json',
    cases: [['template without price', { templates: [{ gameId: '1', serviceType: 'COMPANION', packageName: 'a' }] }, '缺少参数 templates[0].priceCents']],
  },
  'GET /app/service-orders/package-templates': {
    send: 'path',
    cases: [['lower-case type', '/app/service-orders/package-templates?gameId=1&serviceType=companion', '参数 serviceType 无效']],
  },
  'POST /app/service-orders/dispatch': {
    send: 'json',
    cases: [
      ['missing request id', { gameId: '1', serviceType: 'COMPANION', packageTemplateId: '1' }, '缺少参数 requestId'],
      ['two at once', { gameId: '1', serviceType: 'COMPANION', packageTemplateId: '1', requestId: 'r', quantity: 2 }, '参数 quantity 无效'],
    ],
  },
  'GET /app/order-quotes/policy': { send: 'path', cases: [['extra query', '/app/order-quotes/policy?x=1', '不支持的参数 x']] },
  'GET /app/staff/order/options': {
    send: 'path',
    cases: [
      ['an unknown service type', '/app/staff/order/options?serviceType=OTHER', '参数 serviceType 无效'],
      ['a booking service type', '/app/staff/order/options?serviceType=PLAY', '参数 serviceType 无效'],
      ['extra query', '/app/staff/order/options?x=1', '不支持的参数 x'],
    ],
  },
  'GET /app/order-quotes/return-cs': { send: 'path', cases: [['missing type', '/app/order-quotes/return-cs?gameId=1', '缺少参数 serviceType']] },
  'POST /app/order-quotes/requirements': {
    send: 'json',
    cases: [['unknown preference', { gameId: '1', serviceType: 'COMPANION', requestId: 'r', csPreference: 'ANY' }, '参数 csPreference 无效']],
  },
  'POST /app/order-quotes/provider': {
    send: 'json',
    cases: [['three decimals', { buyerPublicUserId: '1', authorizationId: 'a', requestId: 'r', title: 't', amount: '12.345' }, '参数 amount 无效']],
  },
  'POST /app/order-quotes/direct': {
    send: 'json',
    cases: [['buyer id with a path', { buyerPublicUserId: '../1', gameId: '1', serviceType: 'COMPANION', requestId: 'r' }, '参数 buyerPublicUserId 无效']],
  },
  'GET /app/order-quotes/mine': { send: 'path', cases: [['lower-case status', '/app/order-quotes/mine?status=sent', '参数 status 无效']] },
  'GET /app/order-quotes/issued': { send: 'path', cases: [['lower-case status', '/app/order-quotes/issued?status=paid', '参数 status 无效']] },
  'GET /app/order-quotes/consult': { send: 'path', cases: [['missing peer', '/app/order-quotes/consult', '缺少参数 peer']] },
  'GET /app/order-quotes/card-states': { send: 'path', cases: [['id not digits', '/app/order-quotes/card-states?ids=1,abc', '参数 ids 无效']] },
  'GET /app/order-quotes/:id': { send: 'path', cases: [['id not digits', '/app/order-quotes/..%2F1', '参数 id 无效']] },
  'POST /app/order-quotes/:id/issue': {
    send: 'json',
    path: '/app/order-quotes/1/issue',
    cases: [['missing request id', { title: 't' }, '缺少参数 requestId']],
  },
  'POST /app/order-quotes/:id/accept': { send: 'json', path: '/app/order-quotes/1/accept', cases: [['extra member', { all: true }, '不支持的参数 all']] },
  'POST /app/order-quotes/:id/cancel': {
    send: 'json',
    path: '/app/order-quotes/1/cancel',
    cases: [['reason not text', { reason: 1 }, '参数 reason 应为 string']],
  },
  'POST /app/order-quotes/:id/pay': {
    send: 'encrypted',
    path: '/app/order-quotes/1/pay',
    cases: [['missing version', { requestId: 'r', fundPassword: '123456' }, '缺少参数 version']],
  },
  'POST /app/order-splits/card-states': { send: 'json', cases: [['card without order', { cards: [{ slotNo: 1 }] }, '缺少参数 cards[0].orderId']] },
  'POST /app/order-splits/:orderId': {
    send: 'json',
    path: '/app/order-splits/1',
    cases: [['share over 100', { version: 1, percents: [101] }, '参数 percents[0] 无效']],
  },
  'POST /app/order-splits/:orderId/cancel': { send: 'json', path: '/app/order-splits/1/cancel', cases: [['extra member', { all: true }, '不支持的参数 all']] },
  'POST /app/order-splits/:orderId/slots': {
    send: 'json',
    path: '/app/order-splits/1/slots',
    cases: [['missing percent', { version: 1 }, '缺少参数 percent']],
  },
  'POST /app/order-splits/:orderId/slots/:slotNo/share': {
    send: 'json',
    path: '/app/order-splits/1/slots/1/share',
    cases: [['invitee with a path', { inviteePublicUserId: '../2' }, '参数 inviteePublicUserId 无效']],
  },
  'POST /app/order-splits/:orderId/slots/:slotNo/reclaim': {
    send: 'json',
    path: '/app/order-splits/1/slots/x/reclaim',
    cases: [['slot not digits', {}, '参数 slotNo 无效']],
  },
  'POST /app/order-splits/:orderId/slots/:slotNo/reclaim-stalled': {
    send: 'json',
    path: '/app/order-splits/1/slots/0/reclaim-stalled',
    cases: [['slot zero', {}, '参数 slotNo 无效']],
  },
  'POST /app/order-splits/:orderId/slots/:slotNo/accept': {
    send: 'json',
    path: '/app/order-splits/x/slots/1/accept',
    cases: [['order not digits', {}, '参数 orderId 无效']],
  },
  'POST /app/order-splits/:orderId/slots/:slotNo/reject': {
    send: 'json',
    path: '/app/order-splits/1/slots/1/reject',
    cases: [['extra member', { why: 'x' }, '不支持的参数 why']],
  },
  'POST /__admin/quotes/staff': { send: 'json', cases: [['missing user', { online: true }, '缺少参数 username']] },
  'POST /__admin/quotes/policy': { send: 'json', cases: [['no expiry', { expireHours: 0 }, '参数 expireHours 无效']] },
  'GET /__admin/quotes/quote': { send: 'path', cases: [['missing id', '/__admin/quotes/quote', '缺少参数 id']] },
  'GET /__admin/quotes/of': { send: 'path', cases: [['missing user', '/__admin/quotes/of', '缺少参数 username']] },
  'GET /__admin/splits/plan': { send: 'path', cases: [['missing order', '/__admin/splits/plan', '缺少参数 orderId']] },
  'POST /__admin/market/providers': {
    send: 'json',
    cases: [['price not whole cents', { providers: [{ packages: [{ priceCents: 1.5 }] }] }, '参数 providers[0].packages[0].priceCents 应为 integer']],
  },
  'POST /__admin/market/policy': { send: 'json', cases: [['extra member', { deposit: 1 }, '不支持的参数 deposit']] },
  'GET /__admin/market/favorites': { send: 'path', cases: [['missing user', '/__admin/market/favorites', '缺少参数 username']] },
  'GET /app/badges': { send: 'path', cases: [['extra query', '/app/badges?x=1', '不支持的参数 x']] },
  'GET /app/badges/me': { send: 'path', cases: [['extra query', '/app/badges/me?x=1', '不支持的参数 x']] },
  'GET /app/badges/applications/me': { send: 'path', cases: [['extra query', '/app/badges/applications/me?pageNum=1', '不支持的参数 pageNum']] },
  'POST /app/badges/:id/apply': {
    send: 'json',
    path: '/app/badges/201/apply',
    cases: [
      ['evidence id not digits', { formData: {}, evidenceOssIds: ['../1'] }, '参数 evidenceOssIds[0] 无效'],
      ['game id not digits', { gameId: 'abc', formData: {}, evidenceOssIds: [] }, '参数 gameId 无效'],
      ['form value not text', { formData: { rank: 1 }, evidenceOssIds: [] }, '参数 formData.rank 应为 string'],
    ],
  },
  'PUT /app/badges/applications/:id/cancel': { send: 'json', path: '/app/badges/applications/1/cancel', cases: [['missing version', {}, '缺少参数 version']] },
  'PUT /app/badges/me/:id/wear': { send: 'json', path: '/app/badges/me/x1/wear', cases: [['id not digits', { worn: true }, '参数 id 无效']] },
  'POST /__admin/badges/grant': { send: 'json', cases: [['unknown badge', { username: 'demo', badgeCode: 'nope' }, '参数 badgeCode 无效']] },
  'POST /__admin/badges/status': { send: 'json', cases: [['unknown status', { username: 'demo', badgeCode: 'gold', status: 'GONE' }, '参数 status 无效']] },
  'POST /__admin/badges/decide': { send: 'json', cases: [['missing decision', { applicationId: '1' }, '缺少参数 approve']] },
  'GET /__admin/badges/owned': { send: 'path', cases: [['missing user', '/__admin/badges/owned', '缺少参数 username']] },
  'GET /__admin/badges/applications': { send: 'path', cases: [['missing user', '/__admin/badges/applications', '缺少参数 username']] },
  'POST /__admin/badges/cover': { send: 'json', cases: [['picture id not digits', { username: 'provider', ossId: 'x' }, '参数 ossId 无效']] },
  'POST /__admin/gifts/orders': { send: 'json', cases: [['missing provider', { orderId: '1', buyer: 'demo' }, '缺少参数 provider']] },
  'POST /__admin/gifts/lost-answers': { send: 'json', cases: [['missing mode', { username: 'demo' }, '缺少参数 mode']] },
  'GET /app/community/page': { send: 'path', cases: [['page too large', '/app/community/page?pageNum=1&pageSize=500', '参数 pageSize 无效']] },
  'GET /app/community/feed/newCount': { send: 'path', cases: [['game not digits', '/app/community/feed/newCount?gameId=a', '参数 gameId 无效']] },
  'GET /app/community/userPage': { send: 'path', cases: [['user not digits', '/app/community/userPage?userId=x', '参数 userId 无效']] },
  'GET /app/community/search': { send: 'path', cases: [['missing user', '/app/community/search?pageNum=1', '缺少参数 userId']] },
  'GET /app/community/myPrivilege': { send: 'path', cases: [['extra query', '/app/community/myPrivilege?x=1', '不支持的参数 x']] },
  'GET /app/community/unreadSummary': { send: 'path', cases: [['extra query', '/app/community/unreadSummary?x=1', '不支持的参数 x']] },
  'POST /app/community/unreadSummary/readAll': { send: 'json', cases: [['extra member', { userId: '1' }, '不支持的参数 userId']] },
  'GET /app/community/favorite/page': { send: 'path', cases: [['page zero', '/app/community/favorite/page?pageNum=0', '参数 pageNum 无效']] },
  'POST /app/community/favorite/:id': { send: 'json', path: '/app/community/favorite/abc', cases: [['id not digits', {}, '参数 id 无效']] },
  'DELETE /app/community/favorite/:id': { send: 'path', cases: [['id not digits', '/app/community/favorite/0', '参数 id 无效']] },
  'GET /app/community/notice/page': { send: 'path', cases: [['extra query', '/app/community/notice/page?type=LIKE', '不支持的参数 type']] },
  'GET /app/community/notice/unreadCounts': { send: 'path', cases: [['extra query', '/app/community/notice/unreadCounts?x=1', '不支持的参数 x']] },
  'POST /app/community/notice/:id/read': { send: 'json', path: '/app/community/notice/1/read', cases: [['extra member', { all: true }, '不支持的参数 all']] },
  'POST /app/community/notice/read': {
    send: 'json',
    cases: [
      ['id not digits', ['1', 'x'], '参数 [1] 无效'],
      ['not a list', { ids: ['1'] }, '参数 body 应为 array'],
    ],
  },
  'POST /app/community': {
    send: 'json',
    cases: [
      ['unknown type', { momentsType: 'LINK', content: 'a', gameId: '1', mediaKind: '0' }, '参数 momentsType 无效'],
      [
        'ten media',
        { momentsType: 'IMAGE', content: '', gameId: '1', mediaKind: '1', media: Array.from({ length: 10 }, (_, n) => ({ ossId: String(n + 1) })) },
        '参数 media 无效',
      ],
      ['missing game', { momentsType: 'TEXT', content: 'a', mediaKind: '0' }, '缺少参数 gameId'],
    ],
  },
  'GET /app/community/:id': { send: 'path', cases: [['id not digits', '/app/community/1x', '参数 id 无效']] },
  'DELETE /app/community/:id': { send: 'path', cases: [['id not digits', '/app/community/-1', '参数 id 无效']] },
  'POST /app/community/:id/like': { send: 'json', path: '/app/community/1/like', cases: [['extra member', { on: true }, '不支持的参数 on']] },
  'POST /app/community/:id/unlike': { send: 'json', path: '/app/community/1/unlike', cases: [['extra member', { on: false }, '不支持的参数 on']] },
  'POST /app/community/comment/:id/like': { send: 'json', path: '/app/community/comment/1/like', cases: [['extra member', { on: true }, '不支持的参数 on']] },
  'POST /app/community/comment/:id/unlike': { send: 'json', path: '/app/community/comment/1/unlike', cases: [['extra member', { on: 1 }, '不支持的参数 on']] },
  'GET /app/community/:id/comments': { send: 'path', cases: [['page too large', '/app/community/1/comments?pageSize=51', '参数 pageSize 无效']] },
  'GET /app/community/comment/:id/replies': { send: 'path', cases: [['extra query', '/app/community/comment/1/replies?rootId=1', '不支持的参数 rootId']] },
  'POST /app/community/:id/comment': {
    send: 'json',
    path: '/app/community/1/comment',
    cases: [
      ['empty', { content: '' }, '参数 content 无效'],
      ['reply id not digits', { content: 'a', replyCommentId: 'x' }, '参数 replyCommentId 无效'],
    ],
  },
  'DELETE /app/community/comment/:id': { send: 'path', cases: [['id not digits', '/app/community/comment/a', '参数 id 无效']] },
  'POST /__admin/community/moments': { send: 'json', cases: [['missing game', { moments: [{ username: 'demo' }] }, '缺少参数 moments[0].gameId']] },
  'POST /__admin/community/restrict': { send: 'json', cases: [['unknown code', { username: 'demo', items: [{ code: 'LOGIN' }] }, '参数 items[0].code 无效']] },
  'GET /__admin/community/moment': { send: 'path', cases: [['missing id', '/__admin/community/moment', '缺少参数 id']] },
  'POST /__admin/community/reset': { send: 'json', cases: [['extra member', { all: true }, '不支持的参数 all']] },
  'GET /app/staff/hr/me': { send: 'path', cases: [['extra query', '/app/staff/hr/me?x=1', '不支持的参数 x']] },
  'GET /app/staff/hr/summary': { send: 'path', cases: [['extra query', '/app/staff/hr/summary?x=1', '不支持的参数 x']] },
  'PUT /app/staff/hr/work-status': { send: 'json', cases: [['unknown status', { workStatus: 'AWAY', version: 1 }, '参数 workStatus 无效']] },
  'PUT /app/staff/hr/welcome-message': { send: 'json', cases: [['no version', { mode: 'PLATFORM' }, '缺少参数 version']] },
  'PUT /app/staff/hr/offline-reply': { send: 'json', cases: [['unknown mode', { mode: 'OWN', version: 1 }, '参数 mode 无效']] },
  'GET /app/staff/hr/applications': { send: 'path', cases: [['page 0', '/app/staff/hr/applications?pageNum=0', '参数 pageNum 无效']] },
  'GET /app/staff/hr/applications/:id': { send: 'path', cases: [['id not digits', '/app/staff/hr/applications/a', '参数 id 无效']] },
  'GET /app/staff/hr/applications/:id/logs': { send: 'path', cases: [['page size 0', '/app/staff/hr/applications/1/logs?pageSize=0', '参数 pageSize 无效']] },
  'POST /app/staff/hr/applications/:id/actions': {
    send: 'json',
    path: '/app/staff/hr/applications/1/actions',
    cases: [['no version', { action: 'START_COMMUNICATION' }, '缺少参数 version']],
  },
  'GET /app/staff/hr/applications/:id/im-target': { send: 'path', cases: [['extra query', '/app/staff/hr/applications/1/im-target?x=1', '不支持的参数 x']] },
  'GET /app/staff/hr/applications/:id/initial-contract': {
    send: 'path',
    cases: [['id not digits', '/app/staff/hr/applications/0/initial-contract', '参数 id 无效']],
  },
  'POST /app/staff/hr/applications/:id/initial-contract': {
    send: 'json',
    path: '/app/staff/hr/applications/1/initial-contract',
    cases: [['date without time', { contractType: 'INITIAL', startTime: '2026-01-01', endTime: '2027-01-01T00:00:00.000' }, '参数 startTime 无效']],
  },
  'PUT /app/staff/hr/applications/:id/initial-contract/:contractId': {
    send: 'json',
    path: '/app/staff/hr/applications/1/initial-contract/x',
    cases: [
      ['contract id not digits', { contractType: 'INITIAL', startTime: '2026-01-01T00:00:00.000', endTime: '2027-01-01T00:00:00.000' }, '参数 contractId 无效'],
    ],
  },
  'GET /app/staff/hr/relations': { send: 'path', cases: [['public id not digits', '/app/staff/hr/relations?publicUserId=a', '参数 publicUserId 无效']] },
  'GET /app/staff/hr/relations/:id': { send: 'path', cases: [['id not digits', '/app/staff/hr/relations/a', '参数 id 无效']] },
  'PUT /app/staff/hr/relations/:id/vip-level': {
    send: 'json',
    path: '/app/staff/hr/relations/1/vip-level',
    cases: [['level 0', { vipLevel: 0 }, '参数 vipLevel 无效']],
  },
  'GET /app/staff/hr/renewals/:contractId': { send: 'path', cases: [['id not digits', '/app/staff/hr/renewals/a', '参数 contractId 无效']] },
  'PUT /app/staff/hr/renewals/:contractId': {
    send: 'json',
    path: '/app/staff/hr/renewals/1',
    cases: [['unknown type', { contractType: 'TRIAL', startTime: '2026-01-01T00:00:00.000', endTime: '2027-01-01T00:00:00.000' }, '参数 contractType 无效']],
  },
  'GET /app/staff/order/me': { send: 'path', cases: [['extra query', '/app/staff/order/me?x=1', '不支持的参数 x']] },
  'GET /app/staff/order/summary': { send: 'path', cases: [['extra query', '/app/staff/order/summary?x=1', '不支持的参数 x']] },
  'GET /app/staff/order/orders': { send: 'path', cases: [['page 0', '/app/staff/order/orders?pageNum=0', '参数 pageNum 无效']] },
  'GET /app/staff/order/orders/:id': { send: 'path', cases: [['id not digits', '/app/staff/order/orders/1..2', '参数 id 无效']] },
  'GET /app/staff/order/orders/:id/im-target': { send: 'path', cases: [['extra query', '/app/staff/order/orders/1/im-target?x=1', '不支持的参数 x']] },
  'POST /app/staff/order/orders/:id/publish': { send: 'json', path: '/app/staff/order/orders/abc/publish', cases: [['id not digits', {}, '参数 id 无效']] },
  'POST /app/staff/order/orders/:id/freeze': {
    send: 'json',
    path: '/app/staff/order/orders/1/freeze',
    cases: [['reason not text', { reason: 1 }, '参数 reason 应为 string']],
  },
  'POST /app/staff/order/orders/:id/unfreeze': {
    send: 'json',
    path: '/app/staff/order/orders/1/unfreeze',
    cases: [['extra member', { reason: 'x', y: 1 }, '不支持的参数 y']],
  },
  'POST /app/staff/order/orders/:id/cancel': {
    send: 'json',
    path: '/app/staff/order/orders/1/cancel',
    cases: [['reason not text', { reason: [] }, '参数 reason 应为 string']],
  },
  'POST /app/staff/order/orders/:id/external-refund': {
    send: 'json',
    path: '/app/staff/order/orders/1/external-refund',
    cases: [['remark not text', { remark: 1 }, '参数 remark 应为 string']],
  },
  'GET /app/staff/order/buyer-lookup': { send: 'path', cases: [['no account', '/app/staff/order/buyer-lookup', '缺少参数 account']] },
  'GET /app/staff/order/external-check': { send: 'path', cases: [['no number', '/app/staff/order/external-check', '缺少参数 externalOrderNo']] },
  'POST /app/staff/order/orders': {
    send: 'json',
    cases: [
      [
        'amount with three decimals',
        { gameId: '1', serviceType: 'COMPANION', requestId: 'cs-1', externalOrderNo: 'A', customAmount: '12.345' },
        '参数 customAmount 无效',
      ],
    ],
  },
  'PUT /app/staff/order/work-status': { send: 'json', cases: [['unknown status', { workStatus: 'AWAY', version: 1 }, '参数 workStatus 无效']] },
  'PUT /app/staff/order/welcome-message': { send: 'json', cases: [['unknown mode', { mode: 'OWN', version: 1 }, '参数 mode 无效']] },
  'PUT /app/staff/order/offline-reply': { send: 'json', cases: [['no version', { mode: 'PLATFORM' }, '缺少参数 version']] },
  'POST /__admin/workbench/staff': { send: 'json', cases: [['no user name', { weight: 1 }, '缺少参数 username']] },
  'POST /__admin/workbench/referrer': { send: 'json', cases: [['no referrer', { username: 'demo' }, '缺少参数 referrer']] },
  'POST /__admin/workbench/settings': { send: 'json', cases: [['extra member', { x: 1 }, '不支持的参数 x']] },
  'GET /app/miniProgram/list': { send: 'path', cases: [['extra query', '/app/miniProgram/list?force=1', '不支持的参数 force']] },
  'GET /mini/pages/:name': { send: 'path', cases: [['name in capitals', '/mini/pages/Guide', '参数 name 无效']] },
  'GET /api/weather/:widgetId': { send: 'path', cases: [['another unit', '/api/weather/x?unit=f&language=zh-Hans&detected=zh-cn', '参数 unit 无效']] },
  'GET /widget2/assets/img/chameleon/56/:file': { send: 'path', cases: [['not an svg', '/widget2/assets/img/chameleon/56/a.png', '参数 file 无效']] },
  'POST /__admin/mini-programs/list': { send: 'json', cases: [['title not text', { entries: [{ title: 1 }] }, '参数 entries[0].title 应为 string']] },
  'GET /__admin/mini-programs/requests': { send: 'path', cases: [['extra query', '/__admin/mini-programs/requests?x=1', '不支持的参数 x']] },
  'GET /app/provider/onboarding/me': {
    send: 'path',
    cases: [['extra query', '/app/provider/onboarding/me?userId=1', '不支持的参数 userId']],
  },
  'GET /app/provider/onboarding/me/progress': {
    send: 'path',
    cases: [['extra query', '/app/provider/onboarding/me/progress?all=1', '不支持的参数 all']],
  },
  'POST /app/provider/onboarding/apply': {
    send: 'json',
    cases: [
      [
        'agreement not accepted',
        {
          intents: [{ gameId: '3', serviceType: 'COACHING' }],
          requestId: '1700000000000123',
          agreementAccepted: false,
        },
        '参数 agreementAccepted 无效',
      ],
      [
        'empty zones',
        {
          intents: [{ gameId: '1', serviceType: 'COACHING', zoneIds: [] }],
          requestId: '1700000000000123',
          agreementAccepted: true,
        },
        '参数 intents[0].zoneIds 无效',
      ],
      [
        'request id not digits',
        {
          intents: [{ gameId: '3', serviceType: 'COACHING' }],
          requestId: 'abc',
          agreementAccepted: true,
        },
        '参数 requestId 无效',
      ],
    ],
  },
  'PUT /app/provider/onboarding/cancel': {
    send: 'json',
    cases: [['missing version', { reason: 'x' }, '缺少参数 version']],
  },
  'GET /app/provider/onboarding/contract': {
    send: 'path',
    cases: [['extra query', '/app/provider/onboarding/contract?id=1', '不支持的参数 id']],
  },
  'PUT /app/provider/onboarding/contract/:contractId/applicant-copy': {
    send: 'json',
    path: '/app/provider/onboarding/contract/1/applicant-copy',
    cases: [
      [
        'ten copies',
        {
          attachmentOssIds: ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10'],
          version: 1,
        },
        '参数 attachmentOssIds 无效',
      ],
    ],
  },
  'GET /app/provider/contracts': {
    send: 'path',
    cases: [['extra query', '/app/provider/contracts?status=ACTIVE', '不支持的参数 status']],
  },
  'POST /app/provider/contract/renewal-request': {
    send: 'json',
    cases: [['contract number with a path', { requestId: '1700000000000123', contractNo: '../x' }, '参数 contractNo 无效']],
  },
  'GET /app/provider/contract/renewal-signing': {
    send: 'path',
    cases: [['extra query', '/app/provider/contract/renewal-signing?id=1', '不支持的参数 id']],
  },
  'PUT /app/provider/contract/renewal/:contractId/applicant-copy': {
    send: 'json',
    path: '/app/provider/contract/renewal/1/applicant-copy',
    cases: [['no copies', { attachmentOssIds: [], version: 1 }, '参数 attachmentOssIds 无效']],
  },
  'PUT /app/provider/contract/renewal/:contractId/withdraw': {
    send: 'json',
    path: '/app/provider/contract/renewal/1/withdraw',
    cases: [['missing version', {}, '缺少参数 version']],
  },
  'GET /app/provider/deposit/pay-channels': {
    send: 'path',
    cases: [['another platform', '/app/provider/deposit/pay-channels?platform=h5', '参数 platform 无效']],
  },
  'GET /app/provider/contracts/:contractNo/deposit': {
    send: 'path',
    cases: [['extra query', '/app/provider/contracts/HT1/deposit?all=1', '不支持的参数 all']],
  },
  'POST /app/provider/contracts/:contractNo/deposit/pay-orders': {
    send: 'encrypted',
    path: '/app/provider/contracts/HT1/deposit/pay-orders',
    cases: [['missing password', { payChannel: 'wechat', platform: 'pc' }, '缺少参数 fundPassword']],
  },
  'GET /app/provider/deposit/pay-orders/:orderNo': {
    send: 'path',
    cases: [['recharge order number', '/app/provider/deposit/pay-orders/R00000000000001', '参数 orderNo 无效']],
  },
  'POST /app/provider/contracts/:contractNo/deposit/refund': {
    send: 'json',
    path: '/app/provider/contracts/HT1/deposit/refund',
    cases: [['missing request id', { reason: '' }, '缺少参数 requestId']],
  },
  'GET /__admin/onboarding': {
    send: 'path',
    cases: [['missing user', '/__admin/onboarding', '缺少参数 username']],
  },
  'POST /__admin/onboarding/entitlement': {
    send: 'json',
    cases: [['no games', { username: 'demo', maxGames: 0 }, '参数 maxGames 无效']],
  },
  'POST /__admin/onboarding/deposit': {
    send: 'json',
    cases: [['negative', { perDirectionCents: -1 }, '参数 perDirectionCents 无效']],
  },
  'POST /__admin/onboarding/eligibility': {
    send: 'json',
    cases: [['missing reason', { username: 'demo' }, '缺少参数 blockReason']],
  },
  'POST /__admin/onboarding/assign': {
    send: 'json',
    cases: [['missing HR', { username: 'demo' }, '缺少参数 hrUsername']],
  },
  'POST /__admin/onboarding/action': {
    send: 'json',
    cases: [['unknown action', { username: 'demo', hrUsername: 'hr', action: 'APPROVE' }, '参数 action 无效']],
  },
  'POST /__admin/onboarding/contract': {
    send: 'json',
    cases: [
      [
        'date only',
        {
          username: 'demo',
          hrUsername: 'hr',
          startTime: '2026-01-01',
          endTime: '2027-01-01 00:00:00',
        },
        '参数 startTime 无效',
      ],
    ],
  },
  'POST /__admin/onboarding/staff-copies': {
    send: 'json',
    cases: [['no copies', { contractNo: 'HT1', attachmentOssIds: [] }, '参数 attachmentOssIds 无效']],
  },
  'POST /__admin/onboarding/verify': {
    send: 'json',
    cases: [['missing decision', { contractNo: 'HT1' }, '缺少参数 approved']],
  },
  'POST /__admin/onboarding/intent': {
    send: 'json',
    cases: [['missing intent', { username: 'demo', approved: true }, '缺少参数 intentId']],
  },
  'POST /__admin/onboarding/orders/settle': {
    send: 'json',
    cases: [['recharge order', { orderNo: 'R00000000000001' }, '参数 orderNo 无效']],
  },
  'POST /__admin/onboarding/orders/close': {
    send: 'json',
    cases: [['missing order', {}, '缺少参数 orderNo']],
  },
  'POST /__admin/onboarding/refund': {
    send: 'json',
    cases: [['unknown status', { contractNo: 'HT1', status: 'PAID' }, '参数 status 无效']],
  },
  'POST /__admin/onboarding/deduct': {
    send: 'json',
    cases: [['zero', { contractNo: 'HT1', gameId: '1', serviceType: 'COACHING', cents: 0 }, '参数 cents 无效']],
  },
  'POST /__admin/onboarding/terminate': {
    send: 'json',
    cases: [['missing contract', {}, '缺少参数 contractNo']],
  },
}

// Routes that read neither a body nor a query nor a path parameter.
// The chat socket's frames have their own table in chat.test.mjs.
const NO_INPUT = [
  'GET /__admin/orders/hall',
  'POST /__admin/quotes/expire',
  'GET /__admin/wallet/kyc',
  'GET /health',
  'GET /app/user/getInfo',
  'GET /h5/page/user_agreement',
  'GET /h5/page/privacy_policy',
  'GET /im/socket',
  'POST /app/notice/readAll',
]

describe('malformed input', () => {
  let served
  let origin
  let admin
  let token
  before(async () => {
    served = await startStandin()
    origin = served.origin
    admin = served.admin
    token = (await signIn(origin, 'demo')).access_token
  })
  after(() => served.standin.close())

  it('has a row for every route', () => {
    const routes = served.routes.filter((route) => !route.startsWith('OPTIONS ')).sort()
    assert.deepEqual(routes, [...Object.keys(MALFORMED), ...NO_INPUT].sort())
  })

  const send = {
    encrypted: async (route, input, at) => {
      const [method, path] = route.split(' ')
      return encryptedSend(origin, method, at ?? path, input, bearer(token))
    },
    // `at` is the path to send to when the route's own has parameters.
    json: async (route, input, at) => {
      const [method, path] = route.split(' ')
      const response = await fetch(`${origin}${at ?? path}`, {
        method,
        headers: { 'Content-Type': 'application/json', ...bearer(token) },
        body: JSON.stringify(input),
      })
      return { status: response.status, body: await response.json() }
    },
    upload: async (route, input) => {
      const response = await fetch(`${origin}${route.split(' ')[1]}`, {
        method: 'POST',
        headers: bearer(token),
        body: input instanceof FormData ? input : JSON.stringify(input),
      })
      return { status: response.status, body: await response.json() }
    },
    path: async (route, input) => {
      const response = await fetch(`${origin}${input}`, { method: route.split(' ')[0] })
      return { status: response.status, body: await response.json() }
    },
  }

  for (const [route, { send: how, path: at, cases }] of Object.entries(MALFORMED)) {
    it(`${route} answers 400 naming the field`, async () => {
      for (const [name, input, msg] of cases) {
        const answer = await send[how](route, input, at)
        assert.deepEqual({ status: answer.status, body: answer.body }, { status: 400, body: { code: 400, msg, data: null } }, `${route}: ${name}`)
      }
    })
  }

  it('keeps what a refused request would have changed', async () => {
    await admin.setFault('auth.refresh', { status: 500 })
    await send.json('POST /__admin/faults', { route: 'auth.refresh', fault: { status: 500, times: 1 } })
    await send.json('POST /__admin/seed', { accounts: [{ username: 'eve' }, { username: 'x', id: 'bad' }] })
    const state = await admin.state()
    await admin.reset()
    assert.deepEqual(state.faults, { 'auth.refresh': { status: 500 } })
    assert.deepEqual(
      state.accounts.map((account) => account.username),
      ['demo', 'demo2', 'staff', 'hr', 'provider'],
    )
  })

  it('answers a JSON body over its limit 413 and closes the connection', async () => {
    const response = await fetch(`${origin}/auth/logout`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ refresh_token: 'x'.repeat(2 * 1024 * 1024) }),
    })
    assert.equal(response.status, 413)
    assert.equal(response.headers.get('connection'), 'close')
    assert.deepEqual(await response.json(), { code: 413, msg: '请求体过大', data: null })
  })

  it('answers an upload over its limit with the refusal, also to a client still sending', async () => {
    // A form that arrives slowly and without a declared length, as a crowded machine sends
    // it: the refusal comes once the stand-in has read past the limit, while the client is
    // still writing; closing then would reset the connection before the answer is read.
    const small = await startStandin({ uploadLimitBytes: 1024 })
    try {
      const { access_token: smallToken } = await signIn(small.origin, 'demo')
      const boundary = 'quillo-test-boundary'
      const head = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="a.pdf"\r\nContent-Type: application/pdf\r\n\r\n`
      for (const round of [1, 2, 3]) {
        let sent = 0
        const body = new ReadableStream({
          async pull(controller) {
            if (sent === 0) controller.enqueue(new TextEncoder().encode(head))
            if (sent++ === 40) return controller.close()
            await new Promise((resolve) => setTimeout(resolve, 5))
            controller.enqueue(new Uint8Array(256 * 1024))
          },
        })
        const response = await fetch(`${small.origin}/app/resource/oss/upload`, {
          method: 'POST',
          headers: { ...bearer(smallToken), 'Content-Type': `multipart/form-data; boundary=${boundary}` },
          body,
          duplex: 'half',
        })
        assert.deepEqual([response.status, await response.json()], [413, { code: 413, msg: '请求体过大', data: null }], `round ${round}`)
      }
    } finally {
      await small.standin.close()
    }
  })

  it('checks the decrypted body, and answers a refusal plain', async () => {
    const answer = await encryptedPost(origin, '/auth/login', { ...loginBody(), password: 1 })
    assert.equal(answer.headers.get('response-encrypt'), null)
    assert.equal(answer.body.msg, '参数 password 应为 string')
    // The same body that passes the schema reaches the route.
    assert.equal((await encryptedPost(origin, '/auth/login', loginBody())).body.msg, '登录成功')
  })
})
