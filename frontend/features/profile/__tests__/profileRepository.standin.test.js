// @vitest-environment node
// The profile repository and growth against the in-process stand-in.
import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { useStandin } from '../../../test/standin.js'
import { createGrowthService } from '../growthService.js'
import { createProfileRepository } from '../profileRepository.js'

const env = useStandin({ signedIn: true })

const me = async () => (await env.win.http.get('/app/user/getInfo')).data.data

describe('profile against the stand-in', () => {
  it('saves the profile, a default avatar by address and an uploaded card cover', async () => {
    let clock = 0
    const repository = createProfileRepository(env.win.http, { now: () => clock })
    const emoji = '😀'.repeat(30)
    await repository.updateProfile({ nickname: emoji, sex: '1', birthday: '2000-02-29', profileTags: ['上分'], bio: '' })
    expect(await me()).toMatchObject({ nickname: emoji, sex: '1', birthday: '2000-02-29', profile_tags: ['上分'], bio: '' })
    await expect(repository.updateProfile({ nickname: `${emoji}😀` })).rejects.toMatchObject({ message: '昵称不能超过 30 个字' })

    const avatars = await repository.fetchDefaultAvatars()
    expect(avatars.map((avatar) => avatar.sort)).toEqual([1, 2, 3, 4, 5, 6])
    const withoutId = avatars.find((avatar) => !avatar.ossId)
    await repository.updateProfile({ avatarOssId: withoutId.url })
    expect((await me()).avatar).toBe(withoutId.url)

    // Kept for ten minutes unless forced.
    const asked = () => env.win.wire.filter(({ config }) => config.url.endsWith('/app/avatar/defaults')).length
    await repository.fetchDefaultAvatars()
    clock = 599_999
    await repository.fetchDefaultAvatars()
    expect(asked()).toBe(1)
    await repository.fetchDefaultAvatars(true)
    clock = 2_000_000
    await repository.fetchDefaultAvatars()
    expect(asked()).toBe(3)

    const cover = await env.win.uploads.uploadFile(new File([new Uint8Array([1, 2, 3])], 'crop-1.jpg', { type: 'image/jpeg' }))
    await repository.updateProfile({ profileCardCoverOssId: ` ${cover.ossId} `, avatarOssId: '' })
    const body = JSON.parse(env.win.wire.at(-1).config.data)
    expect(body).toEqual({ profileCardCover: cover.ossId })
    expect(await me()).toMatchObject({ profileCardCover: cover.url, avatar: withoutId.url })
  })

  it('loads the check-in summary, checks in once, and reports the profile reward', async () => {
    const flag = ref(null)
    const growth = createGrowthService(env.win.http, { checkedInToday: flag })
    expect(await growth.load()).toMatchObject({ award: 5, checkedIn: false, streakDays: 2, maxLevelReached: false })
    expect(flag.value).toBe(false)
    expect(await growth.checkIn()).toBe(5)
    expect(flag.value).toBe(true)
    await expect(growth.checkIn()).rejects.toMatchObject({ message: '今日已签到' })
    expect(await growth.load()).toMatchObject({ checkedIn: true, streakDays: 3 })

    expect(await growth.loadRuleStatus('complete_profile')).toEqual({ amount: 50, earned: false })
    expect(await growth.loadRuleStatus('no_such_rule')).toBeNull()
    const [avatar] = await createProfileRepository(env.win.http).fetchDefaultAvatars()
    await createProfileRepository(env.win.http).updateProfile({ avatarOssId: avatar.ossId, birthday: '1999-09-09' })
    expect(await growth.loadRuleStatus('complete_profile')).toEqual({ amount: 50, earned: true })

    await env.admin.setFault('member.me', { code: 500, msg: '' })
    await expect(growth.load()).rejects.toMatchObject({ message: '获取等级进度失败' })
  })
})
