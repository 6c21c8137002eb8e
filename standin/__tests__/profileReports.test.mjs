// The profile update, default avatars and growth, and reports with the blackroom: each
// acts on the token's own account, takes only pictures the caller uploaded, and keeps
// nothing of a refused request.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

const send = async (method, path, token, body) => {
  const response = await fetch(`${served.origin}${path}`, {
    method,
    headers: { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...bearer(token) },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  })
  return response.json()
}
const get = async (path, token) => (await getJson(served.origin, path, bearer(token))).body
const upload = async (token, type = 'image/png', name = 'shot.png') => {
  const form = new FormData()
  form.append('file', new Blob([new Uint8Array([137, 80, 78, 71, 1, 2, 3])], { type }), name)
  const response = await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })
  return (await response.json()).data
}
const tokens = async () => [(await signIn(served.origin, 'demo')).access_token, (await signIn(served.origin, 'demo2')).access_token]

describe('profile update', () => {
  it('changes only the caller, counting limits in code points, and keeps everything of a refused body', async () => {
    const [demo] = await tokens()
    assert.equal((await send('PUT', '/app/user/profile', 'nobody', { nickname: 'x' })).code, 401)
    const emoji = (n) => '😀'.repeat(n)
    for (const [body, msg] of [
      [{ nickname: emoji(31) }, '昵称不能超过 30 个字'],
      [{ nickname: '   ' }, '昵称不能为空'],
      [{ nickname: '新名字', bio: 'x'.repeat(501) }, '个人简介不能超过 500 个字'],
      [{ profileTags: ['a', 'b', 'c', 'd', 'e'] }, '最多添加 4 个标签'],
      [{ profileTags: ['王者，荣耀'] }, '标签不能包含逗号或换行'],
      [{ profileTags: ['一二三四五六七'] }, '单个标签不能超过 6 个字'],
      [{ profileTags: ['陪练', '陪练'] }, '标签不能重复'],
      [{ birthday: '2001-02-30' }, '生日格式错误'],
      [{ avatar: 'https://elsewhere.example/a.png' }, '头像无效，请重新选择'],
    ]) {
      assert.deepEqual(await send('PUT', '/app/user/profile', demo, body), { code: 500, msg, data: null }, JSON.stringify(body))
    }
    const answer = await send('PUT', '/app/user/profile', demo, {
      nickname: ` ${emoji(30)} `,
      sex: '1',
      birthday: '2000-01-02',
      profileTags: [' 上分 ', '夜猫子'],
    })
    assert.equal(answer.msg, '资料已更新')
    const me = (await get('/app/user/getInfo', demo)).data
    assert.deepEqual(
      [me.nickname, me.sex, me.birthday, me.profile_tags, me.bio, me.city],
      [emoji(30), '1', '2000-01-02', ['上分', '夜猫子'], '周末开黑，欢迎组队', '杭州'],
    )
    const other = (await get('/app/user/getInfo', (await signIn(served.origin, 'demo2')).access_token)).data
    assert.equal(other.nickname, '演示大神')
  })

  it('takes a default avatar by storage id or by address, or a picture of the caller, never of someone else', async () => {
    const [demo, demo2] = await tokens()
    const avatars = (await get('/app/avatar/defaults', demo)).data
    assert.equal(avatars.length, 6)
    const withoutId = avatars.find((avatar) => !avatar.ossId)
    assert.ok(withoutId)
    const picture = await fetch(withoutId.url)
    assert.deepEqual([picture.status, picture.headers.get('content-type')], [200, 'image/png'])

    await send('PUT', '/app/user/profile', demo, { avatar: withoutId.url })
    assert.equal((await get('/app/user/getInfo', demo)).data.avatar, withoutId.url)
    await send('PUT', '/app/user/profile', demo, { avatar: avatars[0].ossId })
    assert.equal((await get('/app/user/getInfo', demo)).data.avatar, avatars[0].url)

    const theirs = await upload(demo2)
    assert.equal((await send('PUT', '/app/user/profile', demo, { avatar: theirs.ossId })).msg, '头像无效，请重新选择')
    assert.equal((await send('PUT', '/app/user/profile', demo, { profileCardCover: theirs.ossId })).msg, '资料卡封面无效，请重新上传')
    const mine = await upload(demo, 'image/jpeg', 'cover.jpg')
    await send('PUT', '/app/user/profile', demo, { profileCardCover: mine.ossId })
    const me = (await get('/app/user/getInfo', demo)).data
    assert.deepEqual([me.profileCardCover, me.profileCardCoverOssId], [mine.url, mine.ossId])
  })
})

describe('growth', () => {
  it('checks in once a day, keeps the streak, and rewards a complete profile once', async () => {
    const [demo] = await tokens()
    const config = (await get('/app/member/config?platform=pc', demo)).data
    assert.deepEqual(
      config.growthRules.map((rule) => [rule.ruleCode, rule.growthValue]),
      [
        ['daily_login', 5],
        ['complete_profile', 50],
        ['post_moment', 10],
        ['like_moment', 2],
        ['verify_phone', 30],
        ['vip_daily', 20],
      ],
    )
    const progress = async (code) => (await get('/app/member/me', demo)).data.growthProgress.find((entry) => entry.ruleCode === code)
    assert.deepEqual(await progress('daily_login'), { ...(await progress('daily_login')), completed: false, todayCount: 0, streakDays: 2 })

    assert.deepEqual(await send('POST', '/app/member/growth/check-in', demo), { code: 200, msg: '签到成功', data: 5 })
    assert.deepEqual(await send('POST', '/app/member/growth/check-in', demo), { code: 500, msg: '今日已签到', data: null })
    const today = await progress('daily_login')
    assert.deepEqual([today.completed, today.todayCount, today.streakDays], [true, 1, 3])
    assert.ok(today.weekCheckedDates.length >= 1)

    const before = (await get('/app/member/me', demo)).data.growthValue
    const avatar = (await get('/app/avatar/defaults', demo)).data[0]
    await send('PUT', '/app/user/profile', demo, { avatar: avatar.ossId, birthday: '1999-09-09' })
    await send('PUT', '/app/user/profile', demo, { nickname: '又改了' })
    assert.equal((await get('/app/member/me', demo)).data.growthValue, before + 50)
    assert.equal((await progress('complete_profile')).completed, true)
  })
})

describe('reports and the blackroom', () => {
  it('files a report with two screenshots of the caller, lists it as the caller’s own, and a ban joins the blackroom', async () => {
    const [demo, demo2] = await tokens()
    const reasons = (await get('/app/report/reasons?sceneType=CHAT', demo)).data
    assert.ok(reasons.some((reason) => reason.reasonCode === 'OFF_PLATFORM_TRADE' && reason.evidenceMaxCount === 6))
    assert.ok(!(await get('/app/report/reasons?sceneType=ORDER', demo)).data.some((reason) => reason.reasonCode === 'PORN'))

    assert.equal((await get('/app/report/target?account=demo', demo)).msg, '不能举报自己')
    assert.equal((await get('/app/report/target?account=nobody', demo)).msg, '未找到该用户，请确认账号或用户 ID')
    const target = (await get('/app/report/target?account=demo2', demo)).data
    assert.deepEqual([target.username, target.nickname], ['demo2', '演示大神'])

    const shots = [await upload(demo), await upload(demo)]
    const theirs = await upload(demo2)
    const body = {
      targetPublicUserId: target.publicUserId,
      sceneType: 'CHAT',
      reasonCode: 'OFF_PLATFORM_TRADE',
      content: '要求私下转账',
      sourceConversationId: 'C2Cu1',
    }
    for (const [evidenceOssIds, extra, msg] of [
      [[], {}, '请上传举报截图'],
      [[shots[0].ossId, theirs.ossId], {}, '举报截图无效，请重新上传'],
      [[shots[0].ossId, shots[0].ossId], {}, '举报截图重复'],
      [[shots[0].ossId], { content: '  ' }, '请填写举报描述'],
      [[shots[0].ossId], { reasonCode: 'PORN', sceneType: 'ORDER' }, '举报类型无效'],
    ]) {
      assert.equal((await send('POST', '/app/report/user', demo, { ...body, evidenceOssIds, ...extra })).msg, msg)
    }
    assert.equal((await served.admin.reports.list()).length, 2)

    const filed = await send('POST', '/app/report/user', demo, { ...body, evidenceOssIds: shots.map((shot) => shot.ossId) })
    assert.equal(filed.msg, '举报已提交')
    const last = await served.admin.reports.last()
    assert.deepEqual(
      [last.reporter, last.targetUsername, last.evidenceOssIds, last.status, last.source.conversationId],
      ['demo', 'demo2', shots.map((s) => s.ossId), 'PENDING', 'C2Cu1'],
    )

    const mine = (await get('/app/report/my?pageNum=1&pageSize=50', demo)).data
    assert.deepEqual(
      mine.rows.map((row) => [row.targetUsername, row.status]),
      [
        ['demo2', 'PENDING'],
        ['player_77', 'REJECTED'],
        ['trader88', 'APPROVED'],
      ],
    )
    assert.deepEqual(
      mine.rows[0].evidenceUrls,
      shots.map((shot) => shot.url),
    )
    assert.match(mine.rows[0].createTime, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    assert.equal((await get(`/app/report/my/${last.id}`, demo2)).msg, '举报记录不存在')

    const before = (await get('/app/report/blackroom', demo)).data.length
    await served.admin.reports.decide(last.id, { status: 'APPROVED', resultAction: 'BAN', banDurationCode: '7d', publicReply: '已封禁' })
    assert.deepEqual(
      [(await get(`/app/report/my/${last.id}`, demo)).data.resultAction, (await get(`/app/report/my/${last.id}`, demo)).data.banDurationCode],
      ['BAN', '7d'],
    )
    const room = (await get('/app/report/blackroom?limit=50', demo)).data
    assert.equal(room.length, before + 1)
    assert.deepEqual([room[0].maskedUsername, room[0].scope, room[0].displayStatus, room[0].banDurationCode], ['de***', 'ACCOUNT', 'ACTIVE', '7d'])
    assert.deepEqual((await get(`/app/report/blackroom/${room[0].id}`, demo)).data, room[0])
    assert.deepEqual(
      room.map((record) => record.displayStatus),
      ['ACTIVE', 'ACTIVE', 'ACTIVE', 'EXPIRED', 'EXPIRED'],
    )
  })
})

describe('blackroom records the operator publishes', () => {
  it('lists a new penalty first with masked names, a community label prefixed, for an account that exists only', async () => {
    const [demo] = await tokens()
    const added = await served.admin.reports.addBlackroom({
      username: 'demo2',
      scope: 'COMMUNITY',
      reasonLabel: '刷屏',
      reasonDetail: '连续发布广告',
      banDurationCode: '3d',
    })
    const room = (await get('/app/report/blackroom?limit=50', demo)).data
    assert.deepEqual(room[0], added)
    assert.deepEqual(
      [added.maskedUsername, added.scope, added.reasonLabel, added.reasonDetail, added.displayStatus],
      ['de***', 'COMMUNITY', '社区功能限制：刷屏', '连续发布广告', 'ACTIVE'],
    )
    await assert.rejects(
      served.admin.reports.addBlackroom({ username: 'nobody', scope: 'ACCOUNT', reasonLabel: 'x', banDurationCode: 'forever' }),
      /账号不存在 nobody/,
    )
    assert.equal((await get('/app/report/blackroom?limit=50', demo)).data.length, room.length)
  })
})
