// The signed-in user's own record as the client reads it (getInfo and the profile calls).
import { centsText } from '../../wire.mjs'

// `state` gives the fund password, the wallet status, the balance and the premium id.
export function userRecord(account, state) {
  const wallet = state.security.wallet(account)
  return {
    id: account.id,
    userId: account.id,
    imUserId: account.imUserId,
    username: account.username,
    nickname: account.nickname,
    avatar: account.avatar,
    phonenumber: account.phonenumber,
    sex: account.sex,
    birthday: account.birthday || null,
    bio: account.bio,
    province: account.province,
    city: account.city,
    address: account.address,
    profile_tags: [...account.profileTags],
    profileCardCover: account.profileCardCover,
    profileCardCoverOssId: account.profileCardCoverOssId,
    momentsCover: account.momentsCover,
    fundPasswordSet: wallet.fundPasswordSet,
    walletStatus: wallet.walletStatus,
    balance: centsText(state.wallet.balance(account)),
    isPremiumId: Boolean(account.premiumLevel),
    premiumLevel: account.premiumLevel ?? '',
  }
}
