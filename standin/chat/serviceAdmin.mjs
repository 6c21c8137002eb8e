// What the admin routes and the marketplace's own routes call: seeding, injected messages,
// relation lists, failure switches, rules and the state summary.
import { CODES, ChatError, badParams } from './codes.mjs'
import { idText } from './model.mjs'
import { signUserSig } from './sig.mjs'

export function installServiceAdmin(c) {
  const { settings, now, users, sessions, pushLogs, pushFaults, conversations, messagesById, userConversations, groups, switches, rules, loginCounts } = c
  const {
    conversationList,
    createGroup,
    ensureUser,
    groupSummary,
    keyOfConversationId,
    markRead,
    messageView,
    profile,
    push,
    relationsOf,
    sendAs,
    totalUnread,
    userExists,
    visibleTo,
  } = c.late

  // ---- the admin side -----------------------------------------------------------------

  const admin = {
    // The user read a conversation on a device of theirs this service does not see (a
    // phone): the service's side of it, as that device's read mark would leave it.
    readElsewhere(userID, conversationID) {
      if (!userConversations.get(idText(userID, 'userID'))?.has(idText(conversationID, 'conversationID'))) throw badParams('conversationID')
      markRead(userID, conversationID)
    },
    issueSig: (userID, ttlMs = settings.sigTtlMs) => signUserSig({ key: settings.sigKey, appId: settings.appId, userID, expiresAt: now() + ttlMs }),
    addUsers(list) {
      return list.map((entry) => profile(ensureUser(entry.userID, { nick: entry.nick, avatar: entry.avatar, selfSignature: entry.selfSignature }).userID))
    },
    createGroup,
    inject: (from, message) => {
      if (!userExists(from)) throw new ChatError(CODES.PEER_NOT_FOUND)
      return sendAs(from, message, { trusted: true })
    },
    isGroupMember: (groupID, userID) => groups.get(groupID)?.members.has(userID) === true,
    // What the marketplace's group routes read and change of a group (null: no such group).
    groupView(groupID) {
      const group = groups.get(groupID)
      if (!group) return null
      return {
        name: group.name,
        type: group.type,
        avatar: group.avatar,
        introduction: group.introduction,
        memberCount: group.members.size,
        notification: group.notification,
        createTime: group.createTime,
        roleOf: (userID) => group.members.get(userID)?.role ?? null,
        clearNameCard: (userID) => group.members.has(userID) && (group.members.get(userID).nameCard = ''),
      }
    },
    // Every message of a conversation as the user sees it, oldest first.
    history(userID, conversationID) {
      const key = keyOfConversationId(userID, idText(conversationID, 'conversationID'))
      const state = userConversations.get(userID)?.get(conversationID)
      return (conversations.get(key)?.messages ?? []).filter((m) => visibleTo(userID, m, state)).map((m) => messageView(m, userID))
    },
    relation(userID, kind, userIDList, isAdd) {
      const entry = relationsOf(userID)
      for (const id of userIDList) entry[kind][isAdd ? 'add' : 'delete'](id)
      const event = {
        followers: 'MY_FOLLOWERS_LIST_UPDATED',
        following: 'MY_FOLLOWING_LIST_UPDATED',
        mutual: 'MUTUAL_FOLLOWERS_LIST_UPDATED',
        blacklist: 'BLACKLIST_UPDATED',
      }[kind]
      push(userID, event, kind === 'blacklist' ? [...entry.blacklist] : { userInfoList: userIDList.map((id) => ({ userID: id })), isAdd })
    },
    setRemark: (userID, peerID, remark) => relationsOf(userID).remarks.set(peerID, remark),
    // Whether the user has the peer on their blacklist (the service's own cards skip such chats).
    blocks: (userID, peerID) => relationsOf(userID).blacklist.has(peerID),
    // The marketplace's group calls act as that user, under the same rules.
    dismissAs: (userID, groupID) => c.ops.dismissGroup(userID, { groupID }),
    applyToGroup: (userID, groupID, applyMessage) => c.ops.joinGroup(userID, { groupID, applyMessage }),
    addMembersAs: (userID, groupID, userIDList) => c.ops.addGroupMember(userID, { groupID, userIDList }),
    setRules(changes) {
      Object.assign(rules, changes)
      return { ...rules }
    },
    setSwitch(op, failure) {
      if (!Object.hasOwn(c.ops, op)) throw badParams('op')
      if (failure) switches.set(op, failure)
      else switches.delete(op)
      return Object.fromEntries(switches)
    },
    // The user's next logged push (of `event`, when given) is withheld (only a catch-up
    // gives it) or reordered (sent after the push that follows it).
    misroutePush(userID, mode, event) {
      pushFaults.set(userID, { mode, ...(event ? { event } : {}) })
    },
    // Closes a user's socket without a goodbye, as a network loss would.
    drop(userID) {
      const session = sessions.get(userID)
      if (!session) return false
      sessions.delete(userID)
      session.drop()
      return true
    },
    // Leaves a user's socket open but lets nothing through it either way, until the client
    // gives up on it: a link that died without a close.
    silence(userID) {
      const session = sessions.get(userID)
      if (!session) return false
      session.silenced = true
      return true
    },
    snapshot() {
      const unread = {}
      for (const [userID] of userConversations) unread[userID] = totalUnread(userID)
      return {
        users: [...users.keys()],
        online: [...sessions.keys()],
        logins: Object.fromEntries(loginCounts),
        pushSeq: Object.fromEntries([...pushLogs].map(([id, log]) => [id, log.seq])),
        unread,
        groups: [...groups.values()].map((g) => ({ ...groupSummary(g), members: [...g.members].map(([id, m]) => ({ userID: id, role: m.role })) })),
        messageCount: messagesById.size,
        switches: Object.fromEntries(switches),
        rules: { ...rules },
        // What each user's conversations hold that the list's actions change.
        conversations: Object.fromEntries(
          [...userConversations].map(([userID, map]) => [
            userID,
            [...map].map(([conversationID, { isPinned, messageRemindType, hidden, unreadCount }]) => ({
              conversationID,
              isPinned,
              messageRemindType,
              hidden,
              unreadCount,
            })),
          ]),
        ),
      }
    },
    conversationList,
  }

  return { admin }
}
