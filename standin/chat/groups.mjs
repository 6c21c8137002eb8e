// Groups: members and roles, tips and system notices, applications, and the group
// operations.
import { CODES, ChatError, badParams } from './codes.mjs'
import {
  GROUP,
  SYSTEM_CONVERSATION,
  GROUP_TYPES,
  ROLES,
  JOIN_OPTIONS,
  INVITE_OPTIONS,
  TIP,
  NOTICE,
  CHANGE,
  isText,
  idText,
  idList,
  optionalText,
  plainObject,
  clone,
  seconds,
} from './model.mjs'

// The longest mute a manager may set.
export const MUTE_MAX_SECONDS = 365 * 24 * 3600

export function installGroups(c) {
  const { now, sessions, conversations, userConversations, groups, newId } = c
  const { profile, push, recount, sendAs, userExists } = c.late

  // ---- groups -------------------------------------------------------------------------

  const groupRole = (groupID, userID) => groups.get(groupID)?.members.get(userID)?.role ?? null
  const isGroupManager = (groupID, userID) => [ROLES.OWNER, ROLES.ADMIN].includes(groupRole(groupID, userID))

  function groupSummary(group) {
    return {
      groupID: group.groupID,
      name: group.name,
      avatar: group.avatar,
      type: group.type,
      introduction: group.introduction,
      notification: group.notification,
      ownerID: group.ownerID,
      createTime: group.createTime,
      memberCount: group.members.size,
      memberNum: group.members.size,
      maxMemberCount: 2000,
      muteAllMembers: group.muteAllMembers,
      joinOption: group.joinOption,
      inviteOption: group.inviteOption,
      groupCustomField: clone(group.groupCustomField),
    }
  }

  function memberView(group, userID) {
    const member = group.members.get(userID)
    const user = profile(userID)
    return {
      userID,
      nick: user?.nick ?? '',
      avatar: user?.avatar ?? '',
      role: member.role,
      nameCard: member.nameCard,
      joinTime: member.joinTime,
      // The end of a running mute in seconds since the epoch, else 0.
      muteTime: member.muteUntil > now() ? seconds(member.muteUntil) : 0,
    }
  }

  function groupOf(groupID) {
    const group = groups.get(idText(groupID, 'groupID'))
    if (!group) throw new ChatError(CODES.GROUP_NOT_FOUND)
    return group
  }
  function memberGroup(userID, groupID) {
    const group = groupOf(groupID)
    if (!group.members.has(userID)) throw new ChatError(CODES.NOT_MEMBER)
    return group
  }
  function managedGroup(userID, groupID) {
    const group = memberGroup(userID, groupID)
    if (!isGroupManager(group.groupID, userID)) throw new ChatError(CODES.NO_PERMISSION)
    return group
  }

  function createGroup({
    groupID,
    name,
    type = 'Work',
    ownerID,
    memberList = [],
    joinOption,
    inviteOption,
    introduction = '',
    notification = '',
    avatar = '',
  }) {
    const id = groupID ? idText(groupID, 'groupID') : newId('@TGS#')
    if (groups.has(id)) throw new ChatError(CODES.GROUP_EXISTS)
    if (!GROUP_TYPES.includes(type)) throw badParams('type')
    if (!userExists(ownerID)) throw new ChatError(CODES.PEER_NOT_FOUND)
    const group = {
      groupID: id,
      name: optionalText(name, 'name', 120) ?? id,
      type,
      avatar,
      introduction,
      notification,
      ownerID,
      createTime: seconds(now()),
      muteAllMembers: false,
      joinOption: joinOption ?? (type === 'Work' ? 'DisableApply' : 'NeedPermission'),
      inviteOption: inviteOption ?? 'FreeAccess',
      groupCustomField: [],
      attributes: {},
      members: new Map(),
      applications: [],
    }
    // Checked whole before anything is stored, so a refusal leaves no half-made group.
    const members = memberList.map((entry) => [idText(entry.userID, 'memberList.userID'), entry.role === ROLES.ADMIN ? ROLES.ADMIN : ROLES.MEMBER])
    if (members.some(([userID]) => !userExists(userID))) throw new ChatError(CODES.PEER_NOT_FOUND)
    groups.set(id, group)
    join(group, ownerID, ROLES.OWNER)
    for (const [userID, role] of members) if (userID !== ownerID) join(group, userID, role)
    if (type !== 'AVChatRoom') {
      tip(group, ownerID, TIP.JOIN, [...group.members.keys()])
      for (const userID of group.members.keys()) pushGroupList(userID)
    }
    return groupSummary(group)
  }

  function tip(group, operatorID, operationType, userIDList, extra = {}) {
    if (group.type === 'AVChatRoom') return
    sendAs(
      operatorID,
      {
        conversationType: GROUP,
        to: group.groupID,
        type: 'TIMGroupTipElem',
        payload: {
          operationType,
          operatorID,
          groupProfile: { groupID: group.groupID, name: group.name },
          userIDList,
          memberList: userIDList.filter((id) => group.members.has(id)).map((id) => memberView(group, id)),
          groupChangeInfoList: [],
          memberChangeInfoList: [],
          ...extra,
        },
        messageForShow: '群提示',
      },
      { trusted: true },
    )
  }

  function systemNotice(userID, operationType, group, extra = {}) {
    const message = {
      ID: newId('S'),
      conversationID: SYSTEM_CONVERSATION,
      conversationType: SYSTEM_CONVERSATION,
      type: 'TIMGroupSystemNoticeElem',
      payload: { operationType, groupProfile: { groupID: group.groupID, name: group.name, type: group.type }, ...extra },
      from: SYSTEM_CONVERSATION,
      to: userID,
      flow: 'in',
      isSelf: false,
      time: seconds(now()),
      status: 'success',
    }
    push(userID, 'MESSAGE_RECEIVED', [message])
  }

  const groupListOf = (userID) => [...groups.values()].filter((g) => g.members.has(userID) && g.type !== 'AVChatRoom').map(groupSummary)
  const pushGroupList = (userID) => push(userID, 'GROUP_LIST_UPDATED', groupListOf(userID))
  const managersOf = (group) => [...group.members].filter(([, m]) => m.role !== ROLES.MEMBER).map(([id]) => id)

  function addMembers(group, operatorID, userIDList) {
    const added = userIDList.filter((id) => !group.members.has(id))
    for (const id of added) {
      if (!userExists(id)) throw new ChatError(CODES.PEER_NOT_FOUND)
    }
    for (const id of added) join(group, id)
    if (added.length === 0) return added
    tip(group, operatorID, TIP.JOIN, added)
    for (const id of added) {
      if (id !== operatorID) systemNotice(id, NOTICE.INVITED, group, { operatorID })
      pushGroupList(id)
    }
    return added
  }

  // A member again sees the group's history as a whole.
  function join(group, userID, role = ROLES.MEMBER) {
    group.members.set(userID, { role, nameCard: '', muteUntil: 0, joinTime: seconds(now()) })
    const state = userConversations.get(userID)?.get(`GROUP${group.groupID}`)
    if (state) state.leftSeq = null
  }

  function removeMember(group, operatorID, userID, operationType) {
    tip(group, operatorID, operationType, [userID])
    group.members.delete(userID)
    const state = userConversations.get(userID)?.get(`GROUP${group.groupID}`)
    if (state) {
      state.unreadCount = 0
      state.leftSeq = conversations.get(`group:${group.groupID}`)?.seq ?? 0
      recount(userID, state)
    }
    pushGroupList(userID)
  }

  function updateProfile(userID, params) {
    const group = groupOf(params.groupID)
    const fields = ['name', 'avatar', 'introduction', 'notification', 'muteAllMembers', 'joinOption', 'inviteOption', 'groupCustomField']
    const changes = fields.filter((field) => params[field] !== undefined)
    // Members of a Work group may rename it and change its notice; everything else is the managers'.
    const memberMay = group.type === 'Work' && changes.every((field) => ['name', 'introduction', 'notification', 'avatar'].includes(field))
    if (!group.members.has(userID)) throw new ChatError(CODES.NOT_MEMBER)
    if (!memberMay && !isGroupManager(group.groupID, userID)) throw new ChatError(CODES.NO_PERMISSION)
    for (const field of changes) {
      const value = params[field]
      if (field === 'muteAllMembers' && typeof value !== 'boolean') throw badParams(field)
      if (field === 'joinOption' && !JOIN_OPTIONS.includes(value)) throw badParams(field)
      if (field === 'inviteOption' && !INVITE_OPTIONS.includes(value)) throw badParams(field)
      if (field === 'groupCustomField' && !Array.isArray(value)) throw badParams(field)
      if (['name', 'avatar', 'introduction', 'notification'].includes(field)) optionalText(value, field, 1024)
    }
    for (const field of changes) group[field] = clone(params[field])
    if (changes.length > 0) {
      tip(group, userID, TIP.PROFILE, [], {
        groupChangeInfoList: changes.map((field) => ({
          type: CHANGE[field] ?? 0,
          key: field,
          value: typeof group[field] === 'boolean' ? undefined : group[field],
          boolValue: typeof group[field] === 'boolean' ? group[field] : undefined,
        })),
      })
      for (const id of group.members.keys()) pushGroupList(id)
    }
    return { group: groupSummary(group) }
  }

  function application(group, applicant, note, applicationType) {
    const entry = {
      key: newId('A'),
      groupID: group.groupID,
      groupName: group.name,
      applicant,
      applicantNick: profile(applicant)?.nick ?? '',
      applicantAvatar: profile(applicant)?.avatar ?? '',
      note,
      authentication: note,
      applicationType,
      addTime: seconds(now()),
      messageKey: 0,
    }
    entry.messageKey = c.counter
    group.applications.push(entry)
    for (const managerID of managersOf(group)) {
      systemNotice(managerID, NOTICE.APPLY, group, { operatorID: applicant, handleMessage: note })
      push(managerID, 'GROUP_APPLICATION_LIST_UPDATED', { applicationList: applicationsFor(managerID) })
    }
    return entry
  }

  const applicationsFor = (userID) =>
    [...groups.values()]
      .filter((group) => isGroupManager(group.groupID, userID))
      .flatMap((group) => group.applications)
      .map(({ key, ...entry }) => ({ ...entry, applicationKey: key }))

  const ops = {
    getGroupList: (userID) => ({ groupList: groupListOf(userID) }),
    getGroupProfile: (userID, p) => {
      const group = groupOf(p.groupID)
      return { group: { ...groupSummary(group), selfInfo: group.members.has(userID) ? memberView(group, userID) : null } }
    },
    searchGroupByID: (userID, p) => {
      const group = groupOf(p.groupID ?? p)
      return { group: { ...groupSummary(group), selfInfo: group.members.has(userID) ? memberView(group, userID) : null } }
    },
    getGroupsInfo: (userID, p) => ({
      groupList: idList(p.groupIDList, 'groupIDList', 100)
        .map((id) => groups.get(id))
        .filter(Boolean)
        .map(groupSummary),
    }),
    getGroupOnlineMemberCount: (userID, p) => ({ memberCount: [...memberGroup(userID, p.groupID).members.keys()].filter((id) => sessions.has(id)).length }),
    getGroupAttributes: (userID, p) => {
      const group = memberGroup(userID, p.groupID)
      const keys = Array.isArray(p.keyList) && p.keyList.length > 0 ? p.keyList : Object.keys(group.attributes)
      return { groupAttributes: Object.fromEntries(keys.filter((k) => k in group.attributes).map((k) => [k, group.attributes[k]])) }
    },
    getGroupMemberProfile: (userID, p) => {
      const group = memberGroup(userID, p.groupID)
      return {
        memberList: idList(p.userIDList ?? p.userIDs, 'userIDList', 100)
          .filter((id) => group.members.has(id))
          .map((id) => memberView(group, id)),
      }
    },
    getGroupMemberList: (userID, p) => {
      const group = memberGroup(userID, p.groupID)
      // The position of the last page's reply, given back as a number or as its text.
      const offset = Number.isInteger(p.offset) && p.offset >= 0 ? p.offset : /^\d{1,9}$/.test(String(p.offset ?? '')) ? Number(p.offset) : 0
      const count = Number.isInteger(p.count) && p.count > 0 ? Math.min(p.count, 100) : 100
      const ids = [...group.members.keys()]
      const slice = ids.slice(offset, offset + count).map((id) => memberView(group, id))
      return { memberList: slice, offset: offset + slice.length < ids.length ? offset + slice.length : 0 }
    },
    joinGroup(userID, p) {
      const group = groupOf(p.groupID)
      if (group.members.has(userID)) {
        if (group.type === 'AVChatRoom') throw new ChatError(CODES.ALREADY_MEMBER)
        return { status: 'AlreadyInGroup', group: groupSummary(group) }
      }
      if (group.type === 'AVChatRoom' || group.joinOption === 'FreeAccess') {
        join(group, userID)
        if (group.type !== 'AVChatRoom') {
          tip(group, userID, TIP.JOIN, [userID])
          pushGroupList(userID)
        }
        return { status: 'JoinedSuccess', group: groupSummary(group) }
      }
      if (group.joinOption === 'DisableApply' || group.type === 'Work') throw new ChatError(CODES.NO_PERMISSION, '该群不允许申请加入')
      if (!group.applications.some((a) => a.applicant === userID && a.applicationType === 0))
        application(group, userID, optionalText(p.applyMessage, 'applyMessage', 300) ?? '', 0)
      return { status: 'WaitAdminApproval' }
    },
    quitGroup(userID, p) {
      const group = memberGroup(userID, p.groupID ?? p)
      if (group.ownerID === userID && group.type !== 'AVChatRoom') throw new ChatError(CODES.OWNER_CANNOT_QUIT)
      if (group.type === 'AVChatRoom') group.members.delete(userID)
      else removeMember(group, userID, userID, TIP.QUIT)
      return { groupID: group.groupID }
    },
    dismissGroup(userID, p) {
      const group = memberGroup(userID, p.groupID ?? p)
      if (group.ownerID !== userID) throw new ChatError(CODES.NO_PERMISSION)
      groups.delete(group.groupID)
      c.endedGroups.set(group.groupID, { groupID: group.groupID, name: group.name, avatar: group.avatar, type: group.type })
      for (const id of group.members.keys()) {
        systemNotice(id, NOTICE.DISMISSED, group, { operatorID: userID })
        pushGroupList(id)
      }
      return { groupID: group.groupID }
    },
    addGroupMember(userID, p) {
      const group = memberGroup(userID, p.groupID)
      const manager = isGroupManager(group.groupID, userID)
      // Work groups let members invite; elsewhere the invite option decides.
      if (group.type === 'AVChatRoom' || (!manager && group.type !== 'Work' && group.inviteOption === 'DisableInvite')) throw new ChatError(CODES.NO_PERMISSION)
      const ids = idList(p.userIDList, 'userIDList', 100)
      if (!manager && group.inviteOption === 'NeedPermission') {
        for (const id of ids) application(group, id, '', 2)
        return { successUserIDList: [], failureUserIDList: [], existedUserIDList: [], pendingUserIDList: ids }
      }
      const existed = ids.filter((id) => group.members.has(id))
      const added = addMembers(group, userID, ids)
      return { successUserIDList: added, failureUserIDList: [], existedUserIDList: existed, group: groupSummary(group) }
    },
    deleteGroupMember(userID, p) {
      const group = managedGroup(userID, p.groupID)
      const ids = idList(p.userIDList, 'userIDList', 100).filter((id) => group.members.has(id))
      for (const id of ids) {
        const role = group.members.get(id).role
        // Owners are never removed; admins only by the owner.
        if (role === ROLES.OWNER || (role === ROLES.ADMIN && group.ownerID !== userID)) throw new ChatError(CODES.NO_PERMISSION)
      }
      for (const id of ids) {
        removeMember(group, userID, id, TIP.KICK)
        systemNotice(id, NOTICE.KICKED, group, { operatorID: userID })
      }
      return { successUserIDList: ids, group: groupSummary(group) }
    },
    setGroupMemberRole(userID, p) {
      const group = memberGroup(userID, p.groupID)
      if (group.ownerID !== userID) throw new ChatError(CODES.NO_PERMISSION)
      const target = idText(p.userID, 'userID')
      const member = group.members.get(target)
      if (!member) throw new ChatError(CODES.NOT_MEMBER)
      if (![ROLES.ADMIN, ROLES.MEMBER].includes(p.role) || target === userID) throw badParams('role')
      if (member.role !== p.role) {
        member.role = p.role
        tip(group, userID, p.role === ROLES.ADMIN ? TIP.SET_ADMIN : TIP.CANCEL_ADMIN, [target])
      }
      return { group: groupSummary(group), member: memberView(group, target) }
    },
    setGroupMemberNameCard(userID, p) {
      const group = memberGroup(userID, p.groupID)
      const target = p.userID === undefined ? userID : idText(p.userID, 'userID')
      if (!group.members.has(target)) throw new ChatError(CODES.NOT_MEMBER)
      if (target !== userID && !isGroupManager(group.groupID, userID)) throw new ChatError(CODES.NO_PERMISSION)
      group.members.get(target).nameCard = optionalText(p.nameCard, 'nameCard', 64) ?? ''
      tip(group, userID, TIP.MEMBER_PROFILE, [target], { memberChangeInfoList: [{ userID: target, nameCard: group.members.get(target).nameCard }] })
      return { group: groupSummary(group), member: memberView(group, target) }
    },
    setGroupMemberMuteTime(userID, p) {
      const group = managedGroup(userID, p.groupID)
      const target = idText(p.userID, 'userID')
      const member = group.members.get(target)
      if (!member) throw new ChatError(CODES.NOT_MEMBER)
      if (!Number.isInteger(p.muteTime) || p.muteTime < 0 || p.muteTime > MUTE_MAX_SECONDS) throw badParams('muteTime')
      if (member.role === ROLES.OWNER || (member.role === ROLES.ADMIN && group.ownerID !== userID)) throw new ChatError(CODES.NO_PERMISSION)
      member.muteUntil = p.muteTime === 0 ? 0 : now() + p.muteTime * 1000
      // The tip's change entry carries the duration set, as the request did (0: lifted); a
      // member record carries the mute's end.
      tip(group, userID, TIP.MEMBER_PROFILE, [target], { memberList: [{ ...memberView(group, target), muteTime: p.muteTime }] })
      return { group: groupSummary(group), member: memberView(group, target) }
    },
    changeGroupOwner(userID, p) {
      const group = memberGroup(userID, p.groupID)
      if (group.ownerID !== userID) throw new ChatError(CODES.NO_PERMISSION)
      const target = idText(p.newOwnerID, 'newOwnerID')
      if (!group.members.has(target) || target === userID) throw new ChatError(CODES.NOT_MEMBER)
      group.members.get(userID).role = ROLES.MEMBER
      group.members.get(target).role = ROLES.OWNER
      group.ownerID = target
      tip(group, userID, TIP.PROFILE, [], { groupChangeInfoList: [{ type: CHANGE.owner, key: 'ownerID', value: target }] })
      return { group: groupSummary(group) }
    },
    updateGroupProfile: updateProfile,
    setGroupAttributes(userID, p) {
      const group = managedGroup(userID, p.groupID)
      if (!plainObject(p.groupAttributes) || !Object.values(p.groupAttributes).every(isText)) throw badParams('groupAttributes')
      Object.assign(group.attributes, p.groupAttributes)
      for (const id of group.members.keys()) push(id, 'GROUP_ATTRIBUTES_UPDATED', { groupID: group.groupID, groupAttributes: clone(group.attributes) })
      return { groupAttributes: clone(group.attributes) }
    },
    getGroupApplicationList: (userID) => ({ applicationList: applicationsFor(userID) }),
    handleGroupApplication(userID, p) {
      if (!['Agree', 'Reject'].includes(p.handleAction)) throw badParams('handleAction')
      const given = plainObject(p.application) ? p.application : {}
      const group = managedGroup(userID, given.groupID)
      const index = group.applications.findIndex(
        (a) => a.key === given.applicationKey || (a.applicant === given.applicant && a.applicationType === (given.applicationType ?? a.applicationType)),
      )
      if (index < 0) throw new ChatError(CODES.MESSAGE_NOT_FOUND, '申请不存在或已处理')
      const [entry] = group.applications.splice(index, 1)
      if (p.handleAction === 'Agree') addMembers(group, userID, [entry.applicant])
      systemNotice(entry.applicant, p.handleAction === 'Agree' ? NOTICE.ACCEPTED : NOTICE.REFUSED, group, {
        operatorID: userID,
        handleMessage: optionalText(p.handleMessage, 'handleMessage', 300) ?? '',
      })
      for (const managerID of managersOf(group)) push(managerID, 'GROUP_APPLICATION_LIST_UPDATED', { applicationList: applicationsFor(managerID) })
      return { group: groupSummary(group) }
    },
  }

  return {
    addMembers,
    application,
    applicationsFor,
    createGroup,
    groupListOf,
    groupOf,
    groupRole,
    groupSummary,
    isGroupManager,
    join,
    managedGroup,
    managersOf,
    memberGroup,
    memberView,
    pushGroupList,
    removeMember,
    systemNotice,
    tip,
    updateProfile,
    ops,
  }
}
