// @vitest-environment node
// The quote calls against the in-process stand-in.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../../test/standin.js'
import { createQuoteRepository } from '../quoteRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  return createQuoteRepository(win.http, { syncBalance: () => {} })
}
const accountOf = async (username) => (await env.admin.state()).accounts.find((account) => account.username === username)

describe('the quote repository against the stand-in', () => {
  it('lists the consultations awaiting reception for order-service staff only', async () => {
    await expect((await signedIn('demo')).awaitingAccept()).rejects.toMatchObject({ message: '仅订单客服可查看待接待咨询' })
    expect(await (await signedIn('staff')).awaitingAccept()).toEqual(new Map([[(await accountOf('demo')).imUserId, '7001']]))
  })
})
