// The signed-in user's record.
import { ok } from '../envelope.mjs'

function userRecord(account) {
  return {
    id: account.id,
    userId: account.id,
    imUserId: account.imUserId,
    username: account.username,
    nickname: account.nickname,
    phonenumber: account.phonenumber,
    sex: account.sex,
    avatar: '',
  }
}

export default async function userRoutes(app, { state }) {
  app.get('/app/user/getInfo', { config: { name: 'user.getInfo' } }, async (request) => ok(userRecord(state.user(request.headers.authorization))))
}
