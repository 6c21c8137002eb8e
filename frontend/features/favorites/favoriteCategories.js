// The favourites' kinds, in the switch's order.
export const FAVORITE_CATEGORIES = Object.freeze([
  { id: 'message', label: '消息' },
  { id: 'master', label: '大神' },
  { id: 'post', label: '动态' },
  { id: 'clip', label: '星秀' },
])
