// A file name as the user is shown it and offered it: a peer chooses the name, and
// invisible format characters let it lie about its type (a right-to-left override turns
// "报价单\u202Efdp.exe" into "报价单exe.pdf" on screen). They are dropped, so the name reads in
// the order its characters are stored and the real extension shows; other control
// characters become "_", visible where they were.
const INVISIBLE = /[\p{Cf}\p{Default_Ignorable_Code_Point}]/gu
const CONTROL = /[\p{Cc}\p{Zl}\p{Zp}]/gu

export function shownFileName(name) {
  const value = typeof name === 'string' ? name : ''
  return value.replace(INVISIBLE, '').replace(CONTROL, '_').trim()
}
