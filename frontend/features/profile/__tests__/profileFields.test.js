// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  Gender,
  addTag,
  emptyProfileForm,
  fillProfileForm,
  genderWireValue,
  profileCompleteness,
  profileFormError,
  profileUpdateOf,
  readBirthday,
  readGender,
  readTags,
  rewardLine,
} from '../profileFields.js'

const form = (fields) => ({ ...emptyProfileForm(), nickname: '昵称', ...fields })
const emoji = (count) => '😀'.repeat(count)

describe('profile form checks', () => {
  it('counts the limits in code points of the trimmed text', () => {
    expect(profileFormError(form({ nickname: emoji(30) }))).toBe('')
    expect(profileFormError(form({ nickname: ` ${emoji(30)}  ` }))).toBe('')
    expect(profileFormError(form({ nickname: emoji(31) }))).toBe('昵称不能超过 30 个字')
    expect(profileFormError(form({ bio: emoji(500) }))).toBe('')
  })

  it.each([
    [{ nickname: '   ' }, '昵称不能为空'],
    [{ nickname: emoji(31), province: 'x'.repeat(51) }, '昵称不能超过 30 个字'],
    [{ province: 'x'.repeat(51), city: 'x'.repeat(51) }, '省份不能超过 50 个字'],
    [{ city: 'x'.repeat(51) }, '城市不能超过 50 个字'],
    [{ address: 'x'.repeat(201) }, '详细地址不能超过 200 个字'],
    [{ bio: 'x'.repeat(501) }, '个人简介不能超过 500 个字'],
    [{ tags: ['a，b'] }, '标签不能包含逗号或换行'],
    [{ tags: ['一二三四五六七'] }, '单个标签不能超过 6 个字'],
  ])('refuses %j with the first failing rule', (fields, error) => {
    expect(profileFormError(form(fields))).toBe(error)
  })

  it('sends the trimmed values, the gender on the wire, and the birthday and cover only when set', () => {
    const fields = profileUpdateOf(form({ nickname: ' 小明 ', gender: Gender.female, province: ' 浙江 ', tags: ['上分'] }))
    expect(fields).toEqual({ nickname: '小明', sex: '1', province: '浙江', city: '', address: '', bio: '', profileTags: ['上分'] })
    expect(profileUpdateOf(form({ birthday: '2000-01-02' }), ' 77 ')).toMatchObject({ birthday: '2000-01-02', profileCardCoverOssId: '77' })
    expect([Gender.male, Gender.female, Gender.unset].map(genderWireValue)).toEqual(['0', '1', '2'])
  })
})

describe('readers of the cached user record', () => {
  it.each([
    [{ sex: '0' }, Gender.male],
    [{ sex: 1 }, Gender.female],
    [{ sex: '2', gender: '1' }, Gender.unset],
    [{ sex: 'female' }, Gender.female],
    [{ gender: '1' }, Gender.male],
    [{ gender: '2' }, Gender.female],
    [{ gender: 'Female' }, Gender.female],
    [{ gender: 'male' }, Gender.male],
    [{ gender: 'x' }, Gender.unset],
    [{}, Gender.unset],
  ])('gender of %j', (user, gender) => expect(readGender(user)).toBe(gender))

  const local = (ms) => {
    const date = new Date(ms)
    return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`
  }
  it.each([
    ['', ''],
    ['0', ''],
    [0, ''],
    [null, ''],
    ['1000000000', local(1000000000 * 1000)],
    ['1000000000000', local(1000000000000)],
    [946728000123, local(946728000123)],
    ['1999-12-31', '1999-12-31'],
    ['1999-12-31 08:00:00', '1999-12-31'],
    ['1999-12-31T08:00:00+08:00', '1999-12-31'],
    ['19991231', '1999-12-31'],
    ['1999/12/31', ''],
    ['12345', ''],
  ])('birthday %j reads as %j', (value, birthday) => expect(readBirthday(value)).toBe(birthday))

  it.each([
    [' 王者, ,夜猫子,上分,开黑,陪练 ', ['王者', '夜猫子', '上分', '开黑']],
    ['["a","b","a"," c ",""]', ['a', 'b', 'c']],
    ['[bad,x', ['[bad', 'x']],
    [
      ['一二三四五六七', 'ok', 'a\nb', 'x，y', 3],
      ['ok', '3'],
    ],
    [null, []],
  ])('tags %j read as %j', (value, tags) => expect(readTags(value)).toEqual(tags))

  it('fills places and tags always, but the nickname, signature, birthday and gender only when empty', () => {
    const filled = fillProfileForm(form({ nickname: '正在输入', gender: Gender.female, city: '旧' }), {
      nickname: '服务器',
      sex: '0',
      city: '杭州',
      bio: '签名',
      profile_tags: 'a,b',
      username: 'demo',
      id: '1930000000000000001',
      avatarUrl: 'https://a.example/x.png',
      profile_card_cover: 'https://a.example/c.jpg',
    })
    expect(filled).toMatchObject({
      nickname: '正在输入',
      gender: Gender.female,
      city: '杭州',
      bio: '签名',
      tags: ['a', 'b'],
      account: 'demo',
      avatar: 'https://a.example/x.png',
      cardCover: 'https://a.example/c.jpg',
    })
  })
})

describe('tags typed in', () => {
  it.each([
    [['a'], '  ', { tags: ['a'] }],
    [['a'], 'a', { tags: ['a'] }],
    [['a', 'b', 'c', 'd'], 'e', { warning: '最多添加 4 个标签' }],
    [[], 'a,b', { warning: '标签不能包含逗号或换行' }],
    [[], '一二三四五六七', { warning: '单个标签不能超过 6 个字' }],
    [['a'], ` ${emoji(6)} `, { tags: ['a', emoji(6)] }],
  ])('adding to %j: %j', (tags, input, result) => expect(addTag(tags, input)).toEqual(result))
})

describe('completeness and its reward', () => {
  it('counts four items and words the reward by its state', () => {
    const half = profileCompleteness(form({ gender: Gender.male }))
    expect([half.count, half.title, half.hint, half.complete]).toEqual([2, '资料完善度', '还差：头像、生日', false])
    const whole = profileCompleteness(form({ gender: Gender.male, avatar: 'a', birthday: '2000-01-01' }))
    expect([whole.count, whole.title, whole.hint]).toEqual([4, '资料已完善', '已经达到领取条件，保存后奖励自动计入'])

    expect(rewardLine(null, true)).toBe('')
    expect(rewardLine({ amount: 50, earned: true }, false)).toBe('已获得 +50 成长值')
    expect(rewardLine({ amount: 50, earned: false }, true)).toBe('保存后自动发放 +50 成长值')
    expect(rewardLine({ amount: 50, earned: false }, false)).toBe('补齐后可得 +50 成长值（一次性）')
    expect(rewardLine({ amount: 50, earned: null }, false)).toBe('完善资料可得 +50 成长值（一次性）')
  })
})
