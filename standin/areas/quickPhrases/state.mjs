// Quick phrases: the platform's phrases per role and each account's own ones, with a
// version per phrase so a stale edit is refused.
export const PERSONAL_LIMIT = 50
export const MAX_LENGTH = 500
export const MAX_IMAGES = 3
export const VARIABLE_NAMES = ['对方昵称', '我的昵称', '订单号', '游戏']

export const ROLES = {
  USER: { label: '我是玩家', categories: ['打招呼', '约玩'] },
  PROVIDER: { label: '我是大神', categories: ['接单', '售后'] },
}

// Platform phrases, by role: [id, category, content].
const PLATFORM = {
  USER: [
    ['p101', '打招呼', '{对方昵称}你好，在吗？'],
    ['p102', '约玩', '今晚有空一起开黑吗？'],
    ['p103', '约玩', '{游戏}还差一个人，来吗？'],
  ],
  PROVIDER: [
    ['p201', '接单', '{对方昵称}你好，我是{我的昵称}，马上为你安排~'],
    ['p202', '售后', '订单{订单号}已完成，欢迎评价'],
  ],
}

export function createQuickPhraseStore() {
  const personal = new Map() // account id -> Map(roleType -> [phrase])
  let nextId = 1

  const rolesOf = (account, isProvider) => (isProvider ? ['USER', 'PROVIDER'] : ['USER'])
  const listOf = (account, roleType) => {
    const key = String(account.id)
    if (!personal.has(key)) personal.set(key, new Map())
    const roles = personal.get(key)
    if (!roles.has(roleType)) roles.set(roleType, [])
    return roles.get(roleType)
  }
  // The phrase of the account with that id, and its role.
  function find(account, id) {
    for (const [roleType, list] of personal.get(String(account.id)) ?? []) {
      const phrase = list.find((entry) => entry.id === id)
      if (phrase) return { roleType, list, phrase }
    }
    return null
  }

  return {
    rolesOf,
    platform: (roleType) => (PLATFORM[roleType] ?? []).map(([id, category, content]) => ({ id, category, content, version: 1, imageOssIds: [] })),
    personal: (account, roleType) => listOf(account, roleType),
    add(account, roleType, { content, imageOssIds }) {
      const list = listOf(account, roleType)
      if (list.length >= PERSONAL_LIMIT) return { error: `每个身份最多添加 ${PERSONAL_LIMIT} 条` }
      const phrase = { id: String(nextId++), category: '', content, version: 1, imageOssIds: [...imageOssIds] }
      list.push(phrase)
      return { phrase }
    },
    update(account, id, { version, content, imageOssIds }) {
      const found = find(account, id)
      if (!found) return { missing: true }
      if (version !== 0 && version !== found.phrase.version) return { error: '快捷语已被修改，请刷新后重试' }
      Object.assign(found.phrase, { content, imageOssIds: [...imageOssIds], version: found.phrase.version + 1 })
      return { phrase: found.phrase }
    },
    remove(account, id) {
      const found = find(account, id)
      if (!found) return false
      found.list.splice(found.list.indexOf(found.phrase), 1)
      return true
    },
    sort(account, roleType, ids) {
      const list = listOf(account, roleType)
      if (ids.length !== list.length || new Set(ids).size !== ids.length || ids.some((id) => !list.some((entry) => entry.id === id))) return false
      const ordered = ids.map((id) => list.find((entry) => entry.id === id))
      list.splice(0, list.length, ...ordered)
      return true
    },
    // Everything the account holds (admin reads).
    holdings: (account) => Object.fromEntries([...(personal.get(String(account.id)) ?? [])].map(([role, list]) => [role, list.map((entry) => ({ ...entry }))])),
    clear() {
      personal.clear()
      nextId = 1
    },
  }
}
