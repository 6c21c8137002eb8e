// The signed-in user's record.
import { ok } from '../../envelope.mjs'

export function userRecord(account, security) {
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
    fundPasswordSet: security.wallet(account).fundPasswordSet,
  }
}

export default async function userRoutes(app, { state }) {
  app.get('/app/user/getInfo', { config: { name: 'user.getInfo' } }, async (request) => ok(userRecord(state.user(request.headers.authorization), state.security)))
}
