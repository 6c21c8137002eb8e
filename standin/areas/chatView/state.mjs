// What the conversation view reads from the marketplace: the forbidden-word list (with
// its version, so an unchanged list is not sent again).
export const DEFAULT_FORBIDDEN_WORDS = ['微信', 'vx', 'qq', '支付宝', '加我']
export const DEFAULT_FORBIDDEN_TIP = '请保持平台内沟通，谨防受骗，如有违规请'

export function createChatViewStore() {
  let forbidden
  function clear() {
    forbidden = { version: '1', words: [...DEFAULT_FORBIDDEN_WORDS], tip: DEFAULT_FORBIDDEN_TIP }
  }
  clear()
  return {
    clear,
    get forbidden() {
      return forbidden
    },
    setForbidden({ words, tip }) {
      forbidden = { version: String(Number(forbidden.version) + 1), words: [...words], tip: tip ?? forbidden.tip }
      return forbidden
    },
  }
}
