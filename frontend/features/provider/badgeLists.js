// The badge lists' paths, failure texts and the one reader of a list answer, shared by the
// badge repository and the desk's wall.
import { apiSubPath } from '../../api/apiPath.js'
import { ApiError } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'

export const BadgePath = Object.freeze({
  badges: '/app/badges',
  myBadges: '/app/badges/me',
  myApplications: '/app/badges/applications/me',
  apply: (id) => apiSubPath('/app/badges', id, 'apply'),
  cancel: (id) => apiSubPath('/app/badges/applications', id, 'cancel'),
  wear: (id) => apiSubPath('/app/badges/me', id, 'wear'),
})

export const BadgeFallback = Object.freeze({
  center: '获取勋章信息失败',
  badges: '获取勋章目录失败',
  myBadges: '获取我的勋章失败',
  myApplications: '获取勋章申请失败',
  apply: '提交勋章申请失败',
  cancel: '取消勋章申请失败',
  wear: '佩戴勋章失败',
  unwear: '取消佩戴失败',
})

const LIST_MEMBERS = ['rows', 'items', 'list', 'records']

// A list answer: the list itself or an object holding it; every element an object.
export function listOf(data, context) {
  const list = Array.isArray(data) ? data : isPlainObject(data) ? LIST_MEMBERS.map((name) => data[name]).find(Array.isArray) : undefined
  if (!list) throw new ApiError(`${context}：列表格式异常`)
  if (!list.every(isPlainObject)) throw new ApiError(`${context}：列表项格式异常`)
  return list
}
