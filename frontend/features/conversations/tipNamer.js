// The list's rows whose last message is a group tip naming its operator only by chat id:
// the name is asked once per group and operator (batched a turn later) and the row's
// preview rebuilt with it. `deps`: { chat, remarkOf(userId), schedule(fn, ms), renamed(groupId) }.
import { namedTipText, tipOperatorNames } from '../../session/chat/tipOperators.js'

export function createTipNamer(deps) {
  let names = new Map() // "<group>\n<user>" -> name, '' while asked or when nobody could name it
  let wanted = new Map() // group -> Set of operator ids
  let pending = false
  let generation = 0
  const key = (group, user) => `${group}\n${user}`

  // The preview with the operator's name once known; an unknown operator is asked for.
  function preview(groupId, operatorId, shown) {
    if (!groupId || !operatorId) return shown
    const known = names.get(key(groupId, operatorId))
    if (known !== undefined) return namedTipText(shown, operatorId, known)
    if (!wanted.has(groupId)) wanted.set(groupId, new Set())
    wanted.get(groupId).add(operatorId)
    if (!pending) {
      pending = true
      deps.schedule(ask, 0)
    }
    return shown
  }

  async function ask() {
    pending = false
    const mine = generation
    const batch = wanted
    wanted = new Map()
    await Promise.all(
      [...batch].map(async ([group, users]) => {
        const ids = [...users].filter((user) => !names.has(key(group, user)))
        if (!ids.length) return
        for (const user of ids) names.set(key(group, user), '')
        const found = await tipOperatorNames(deps.chat, group, ids, deps.remarkOf)
        if (mine !== generation) return
        for (const user of ids) names.set(key(group, user), found[user] ?? '')
        if (ids.some((user) => found[user])) deps.renamed(group)
      }),
    )
  }

  function reset() {
    generation += 1
    names = new Map()
    wanted = new Map()
    pending = false
  }

  return { preview, reset }
}
