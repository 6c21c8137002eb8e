// @vitest-environment node
// The youth-mode calls against the in-process stand-in: the status as decoded, the
// daily limit reached through heartbeats, the password unlock, the reset by the bound
// phone's code, and gifts refused while youth mode is on.
import { beforeEach, describe, expect, it } from 'vitest'
import { useStandin } from '../../../test/standin.js'
import { createGiftRepository } from '../../../features/gifts/index.js'
import { DEFAULT_YOUTH_STATUS, LockReason, createYouthRepository } from '../youthRepository.js'

const env = useStandin({ signedIn: true })
let repository
beforeEach(async () => {
  repository = createYouthRepository(env.win.http)
  // Midday on the account's clock, away from the curfew.
  const { clock } = await env.admin.youth.state('demo')
  const local = new Date(`${clock.replace(' ', 'T')}Z`)
  const toNoon = ((12 - local.getUTCHours() + 24) % 24) * 3600_000 - (local.getUTCMinutes() * 60 + local.getUTCSeconds()) * 1000
  await env.admin.youth.shiftClock('demo', toNoon)
})

describe('youth mode against the stand-in', () => {
  it('switches on with the password, locks at the daily limit and unlocks for an hour', async () => {
    expect(await repository.status()).toEqual({ ...DEFAULT_YOUTH_STATUS, remainingSeconds: 2400 })
    await expect(repository.enable('2468', '2460')).rejects.toMatchObject({ message: '两次输入不一致，请重新设置' })
    expect(await repository.enable('2468', '2468')).toMatchObject({ enabled: true, passwordSet: true, lockReason: LockReason.none })

    await env.admin.youth.setup('demo', { dailyMinutes: 1 })
    expect(await repository.heartbeat(60)).toMatchObject({ usedSeconds: 60, remainingSeconds: 0, lockReason: LockReason.dailyLimit })
    await expect(repository.unlock('1111')).rejects.toMatchObject({ message: '监护密码错误' })
    const unlocked = await repository.unlock('2468')
    expect(unlocked.lockReason).toBe(LockReason.none)
    expect(unlocked.unlockUntil - (await serverNow())).toBeGreaterThan(59 * 60_000)

    await expect(createGiftRepository(env.win.http).send(giftBody())).rejects.toMatchObject({ message: '青少年模式下暂不支持送礼' })
  })

  it('asks for a reset with the phone code and clears the password after the cooldown', async () => {
    await repository.enable('2468', '2468')
    await repository.sendResetSmsCode()
    const { code } = await env.admin.sms.code('13800000001', 'minor_reset')
    await expect(repository.requestReset('')).rejects.toMatchObject({ message: '请输入短信验证码' })
    const requested = await repository.requestReset(code)
    expect(requested.resetEffectiveTime).not.toBeNull()
    await env.admin.youth.shiftClock('demo', 24 * 3600_000)
    expect(await repository.status()).toMatchObject({ enabled: false, passwordSet: false, resetEffectiveTime: null })
  })
})

async function serverNow() {
  const { clock } = await env.admin.youth.state('demo')
  return Date.parse(`${clock.replace(' ', 'T')}+08:00`)
}

const giftBody = () => ({ giftId: '1', receiverImUserId: 'u_demo2', scene: 'c2c', conversationId: 'c2c_u_demo2', requestId: 'r-youth', fundPassword: '246810' })
