// The stand-in chat service: accounts and sessions, conversations, history, groups and
// the pushes to each user, all in memory. Transports (the WebSocket route) hand it an
// authenticated session; every operation takes the acting user from that session only.
// Each concern installs its functions and operations on one shared context; calls across
// concerns go through `c.late`, bound once every part is installed.
import { randomBytes } from 'node:crypto'
import { installConversations } from './conversations.mjs'
import { installGroups } from './groups.mjs'
import { installMessages } from './messages.mjs'
import { installRelations } from './relations.mjs'
import { installSearch } from './search.mjs'
import { installServiceAdmin } from './serviceAdmin.mjs'
import { installSessions } from './sessions.mjs'

export { AT_ALL, C2C, GROUP, GROUP_TYPES, ROLES, SYSTEM_CONVERSATION } from './model.mjs'

/**
 * options:
 *   appId            the chat app id signatures are made for
 *   sigKey           the HMAC key of user signatures (Buffer)
 *   sigTtlMs         lifetime of the signatures the service issues
 *   now              the service clock in milliseconds (shared with the marketplace's)
 *   serviceAdmin, businessNoticeSender   the two service accounts
 *   knownUser(id)    whether a marketplace account has this chat id
 *   profileOf(id)    the marketplace's nick name for a chat id, or null
 *   vouch(message)   whether the marketplace vouches for a user's custom element
 *                    ({from, conversationType, to, payload}); claims it when it does
 *   afterSend({from, to})  told after a user's direct message was delivered (not an online-only one)
 *   revokeWindowMs   how long a sender may revoke (120 s)
 *   pushLogLimit     pushes kept per user for reconnects
 */
export function createChatService(options) {
  const settings = {
    sigTtlMs: 7 * 24 * 3600 * 1000,
    revokeWindowMs: 120_000,
    pushLogLimit: 20_000,
    pageSize: 20,
    knownUser: () => false,
    profileOf: () => null,
    vouch: () => false,
    afterSend: () => {},
    ...options,
  }
  const fns = {}
  const c = {
    settings,
    now: settings.now,
    // Chat users that are not (only) marketplace accounts: profiles and those made here.
    users: new Map(),
    sessions: new Map(), // userID -> session
    pushLogs: new Map(), // userID -> { seq, entries }
    pushFaults: new Map(), // userID -> { mode, event?, kept? } (admin API)
    conversations: new Map(), // conversation key -> { seq, messages }
    messagesById: new Map(),
    userConversations: new Map(), // userID -> Map(conversationID -> state)
    unreadTotals: new Map(), // userID -> sum of the counted states' `counted`
    hiddenMessages: new Map(), // userID -> Set(messageID)
    groups: new Map(),
    endedGroups: new Map(), // dismissed groupID -> { groupID, name, avatar, type }: their conversations keep the name
    relations: new Map(), // userID -> { followers, following, mutual, blacklist, remarks }
    statusSubscribers: new Map(), // watched userID -> Set(subscriber userID)
    switches: new Map(), // op -> { code, message }
    loginCounts: new Map(), // userID -> logins accepted
    rules: {},
    relays: new Map(), // downloadKey -> message list
    counter: 0,
    newId: (prefix) => `${prefix}${(++c.counter).toString(36)}${randomBytes(4).toString('hex')}`,
    // A forwarder per name, so parts can name each other's functions before all are installed.
    late: new Proxy(
      {},
      {
        get:
          (_, name) =>
          (...args) =>
            fns[name](...args),
      },
    ),
  }
  // Operations in the order clients list them: profiles, conversations, messages, groups,
  // search, status.
  const parts = [installRelations, installConversations, installMessages, installGroups, installSearch, installSessions, installServiceAdmin].map((install) =>
    install(c),
  )
  c.ops = {}
  for (const { ops, ...named } of parts) {
    Object.assign(fns, named)
    Object.assign(c.ops, ops)
  }
  const { admin, login, logout, call, verify, sweepExpired, ensureUser } = fns

  function reset() {
    // Live sockets end too: their clients reconnect into the fresh state and reload it.
    for (const session of c.sessions.values()) session.restart()
    for (const map of [
      c.users,
      c.sessions,
      c.pushLogs,
      c.pushFaults,
      c.conversations,
      c.messagesById,
      c.userConversations,
      c.unreadTotals,
      c.hiddenMessages,
      c.groups,
      c.endedGroups,
      c.relations,
      c.statusSubscribers,
      c.switches,
      c.relays,
      c.loginCounts,
    ]) {
      map.clear()
    }
    // Off unless a test turns it on: between users who do not follow each other both ways,
    // one message until the other answers; a chat plan without online status, whose status
    // calls answer every id as a failure; a service that drops every login it accepts.
    Object.assign(c.rules, { nonMutualOneMessage: false, userStatusUnsupported: false, dropLogins: false })
    c.counter = 0
    for (const [userID, nick] of [
      [settings.serviceAdmin, '系统管理员'],
      [settings.businessNoticeSender, '奎洛通知'],
    ]) {
      if (userID) ensureUser(userID, { nick })
    }
  }

  reset()
  return {
    login,
    logout,
    call,
    verify,
    sweepExpired,
    reset,
    admin,
    ops: Object.keys(c.ops),
    config: { appId: settings.appId, serviceAdmin: settings.serviceAdmin, businessNoticeSender: settings.businessNoticeSender },
  }
}
