// The marketplace's record of each chat group: its number, kind, full notice and
// introduction (the chat service keeps only a cut of them), face, game and whether it is
// listed in the public directory; who may create groups; the game catalogue.
export const NOTICE_MAX = 10000
export const INTRODUCTION_MAX = 500
export const GROUP_NAME_MAX = 30
export const CREATE_MEMBERS_MAX = 99

// The catalogue the public directory and the create dialog read.
// Service types open to new providers ("1") per game.
const OPEN_SERVICES = [
  { serviceType: 'COMPANION', serviceName: '陪玩', onboardingEnabled: '1' },
  { serviceType: 'COACHING', serviceName: '教学', onboardingEnabled: '1' },
]
export const GAMES = Object.freeze([
  {
    id: '1',
    gameCode: 'wzry',
    gameName: '王者荣耀',
    iconUrl: '',
    themeColor: '#3B82F6',
    zones: [
      { id: '11', zoneCode: 'qq', zoneName: 'QQ区', sort: 1 },
      { id: '12', zoneCode: 'wx', zoneName: '微信区', sort: 2 },
    ],
    serviceTypes: OPEN_SERVICES,
  },
  {
    id: '2',
    gameCode: 'hpjy',
    gameName: '和平精英',
    iconUrl: '',
    themeColor: '#F59E0B',
    zones: [{ id: '21', zoneCode: 'qq', zoneName: 'QQ区', sort: 1 }],
    serviceTypes: OPEN_SERVICES,
  },
  {
    id: '3',
    gameCode: 'lol',
    gameName: '英雄联盟',
    iconUrl: '',
    themeColor: '#10B981',
    zones: [],
    serviceTypes: OPEN_SERVICES,
  },
])
export const gameById = (gameId) => GAMES.find((game) => game.id === String(gameId)) ?? null

// The cut of a text the chat service stores: its limit, the last character an ellipsis.
export function imSummary(text, limit) {
  const chars = [...text]
  return chars.length <= limit ? text : `${chars.slice(0, limit - 1).join('')}…`
}

export function createGroupRegistry() {
  let records // chat group id -> record
  let numbers // group number -> chat group id
  let cannotCreate // account ids whose creation right is off
  function clear() {
    records = new Map()
    numbers = new Map()
    cannotCreate = new Set()
  }
  clear()

  // Every chat group gets its number the first time it is asked about.
  function recordOf(groupID, defaults = {}) {
    let record = records.get(groupID)
    if (!record) {
      const groupNo = String(100001 + records.size)
      record = {
        groupNo,
        imGroupId: groupID,
        groupType: defaults.groupType ?? 'Public',
        introduction: defaults.introduction ?? '',
        notification: defaults.notification ?? '',
        notificationUpdateUserId: '',
        notificationUpdateTime: 0,
        faceOssId: '',
        faceUrl: '',
        isPublic: false,
        gameId: '',
        createTime: 0,
      }
      records.set(groupID, record)
      numbers.set(groupNo, groupID)
    }
    return record
  }

  return {
    clear,
    recordOf,
    byNumber: (groupNo) => (numbers.has(groupNo) ? records.get(numbers.get(groupNo)) : null),
    all: () => [...records.values()],
    publicRecords: () => [...records.values()].filter((record) => record.isPublic),
    canCreate: (account) => !cannotCreate.has(String(account.id)),
    setCanCreate(account, allowed) {
      if (allowed) cannotCreate.delete(String(account.id))
      else cannotCreate.add(String(account.id))
    },
  }
}
