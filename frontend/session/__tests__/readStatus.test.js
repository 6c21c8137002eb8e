// @vitest-environment node
// Read receipts: when read marks are drawn, which sends ask for receipts, and what the
// chat client's receipt batch is handed.
import { afterEach, describe, expect, it } from 'vitest'
import { groupKinds } from '../chat/groupKinds.js'
import { asksReadReceipt, readReceiptContext, readStatusRule } from '../readStatus.js'

afterEach(() => groupKinds.reset())

describe('read marks shown', () => {
  it.each([
    ['the switch on', { allowed: true, trial: false, setting: '1' }, true],
    ['the switch never set (on by default)', { allowed: true, trial: false, setting: null }, true],
    ['the switch off', { allowed: true, trial: false, setting: '0' }, false],
    ['the trial edition, whatever the switch says', { allowed: true, trial: true, setting: '1' }, false],
    ['no membership right', { allowed: false, trial: false, setting: '1' }, false],
  ])('%s: %s', (_, facts, shown) => {
    expect(readStatusRule(facts)).toBe(shown)
  })
})

describe('a send asks for read receipts', () => {
  it.each([
    ['a one-to-one chat', { id: 'C2Cbob', kind: 'c2c' }, true, true],
    ['a group', { id: 'GROUPg', kind: 'group' }, true, true],
    ['a community group', { id: 'GROUPcom', kind: 'group' }, true, false],
    ['a group without the membership right', { id: 'GROUPg', kind: 'group' }, false, false],
    ['no conversation', null, true, false],
  ])('%s: %s', (_, conversation, allowed, asks) => {
    groupKinds.remember('com', 'Community')
    expect(asksReadReceipt(conversation, allowed)).toBe(asks)
  })
})

it("hands the receipt batch the SDK's messages of the records, not the records", () => {
  const sdk = { ID: 'm1', needReadReceipt: true }
  const context = readReceiptContext({
    conversationId: 'GROUPg',
    loginUserId: 'me',
    allowed: true,
    records: () => [{ messageID: 'm1', sdkMessage: sdk }, { messageID: 'local' }],
  })
  expect([context.isReadStatusEnabled, context.currentConversationId, context.getMessages()]).toEqual([true, 'GROUPg', [sdk]])
})
