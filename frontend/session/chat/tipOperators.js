// Group tips that name their operator only by chat id (the service sent no profile): the
// views put a name in its place: the user's remark, the operator's name card or nick in
// the group, else the user's nick (an operator who has left).
import { isolated } from '../../shared/format/isolate.js'

// { chat id: name } for `ids` in `groupId`; an id nobody could name maps to ''.
export async function tipOperatorNames(chat, groupId, ids, remarkOf = () => '') {
  const names = Object.fromEntries(ids.map((user) => [user, remarkOf(user) || '']))
  const unnamed = () => ids.filter((user) => !names[user])
  try {
    if (unnamed().length)
      for (const member of (await chat.getGroupMemberProfiles(groupId, unnamed())) ?? []) names[member.userID] = member.nameCard || member.nick || ''
    if (unnamed().length) for (const profile of (await chat.getUserProfiles?.(unnamed())) ?? []) names[profile.userID] = profile.nick || ''
  } catch (error) {
    console.warn('[chat] tip operator names failed', error)
  }
  return names
}

// The tip's text with its leading operator id replaced by the name, when there is one.
export function namedTipText(shown, operatorId, name) {
  if (!operatorId || !name) return shown
  for (const written of [isolated(operatorId), operatorId]) if (shown.startsWith(written)) return isolated(name) + shown.slice(written.length)
  return shown
}
