// Whether the signed-in account may create groups: asked again once the last answer is
// a minute old or another account signed in. Answers '' when it may, else the reason.
import { imService } from '../../../session/chat/imService.js'
import { groupsRepository } from '../groupsRepository.js'

export const CREATE_RIGHT_FRESH_MS = 60000

export function createGroupCreateRight(repository = groupsRepository, now = () => Date.now(), account = () => imService.getLoginUserId()) {
  let last = null // { at, account, reason }
  return async function canCreateGroup() {
    if (last && last.account === account() && now() - last.at < CREATE_RIGHT_FRESH_MS) return last.reason
    let reason = ''
    try {
      await repository.canCreate()
    } catch (error) {
      reason = error?.message || '当前账号未开通建群权限'
    }
    last = { at: now(), account: account(), reason }
    return reason
  }
}

export const canCreateGroup = createGroupCreateRight()
