// @vitest-environment node
// Who may close a group's composer with a dismissal notice: anybody can send any payload
// into a group, so only a notice the service wrote (or vouched for) counts.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { configureChatAccounts } from '../../../../session/chat/chatAccounts.js'
import { envelopeText } from '../../../../session/chat/payloads/envelope.js'
import { normalizeMessage } from '../../../../session/chat/records/index.js'
import { isDismissalNotice } from '../messageMenu.js'

beforeEach(() => configureChatAccounts({ serverAdmin: 'admin', businessNoticeSender: 'notice' }))
afterEach(() => configureChatAccounts({}))

const notice = (event) => envelopeText('zq_group_notice', JSON.stringify({ text: '群聊已解散', event }))
const received = (from, data, extra = {}) =>
  normalizeMessage(
    { ID: `m-${from}`, conversationID: 'GROUPg', conversationType: 'GROUP', to: 'g', from, type: 'TIMCustomElem', payload: { data }, time: 1, ...extra },
    { loginUserId: 'me' },
  )

describe('a dismissal notice closes the composer', () => {
  it.each([
    ['the service account', ['admin', 'GROUP_DISMISSED'], true],
    ['a member, in a message the service vouched for', ['member', 'GROUP_DISMISSED', { modifier: 'admin' }], true],
    ['the group owner', ['owner', 'GROUP_DISMISSED'], false],
    ['an admin of the group', ['groupAdmin', 'GROUP_DISMISSED', { modifier: 'groupAdmin', modifierRole: 'Admin' }], false],
    ['a member', ['member', 'GROUP_DISMISSED'], false],
    ['the service, another event', ['admin', 'GROUP_RENAMED'], false],
  ])('sent by %s: %s', (_, [from, event, extra], closes) => {
    expect(isDismissalNotice(received(from, notice(event), extra))).toBe(closes)
  })
})

it('never takes a plain text mentioning the event for the notice', () => {
  expect(isDismissalNotice(received('admin', '', { type: 'TIMTextElem', payload: { text: 'GROUP_DISMISSED' } }))).toBe(false)
})
