// Notification sounds and each user's notification settings: the sound list, and the
// setting the client reads and replaces whole (sound keys and the four flags as "0" on,
// "1" off). Every route acts on the token's own account. The admin API reads what an
// account stored.
import { route } from '../../route.mjs'
import { ok } from '../../envelope.mjs'
import { NOTIFICATION_FLAGS, NOTIFICATION_SOUNDS, SOUND_KEYS } from './state.mjs'
import { noQuery } from '../../schema.mjs'

const flag = { enum: ['0', '1'] }
const listedSound = { enum: [...SOUND_KEYS] }

const settingBody = {
  type: 'object',
  required: ['soundKey', 'callSoundKey', ...NOTIFICATION_FLAGS],
  properties: { soundKey: listedSound, callSoundKey: listedSound, ...Object.fromEntries(NOTIFICATION_FLAGS.map((name) => [name, flag])) },
  additionalProperties: false,
}

export default async function notifyRoutes(app, { state }) {
  app.get('/app/user/notification/sounds', route('notify.sounds', { querystring: noQuery }), async () => ok(NOTIFICATION_SOUNDS.map((sound) => ({ ...sound }))))

  app.get('/app/user/notification/setting', route('notify.setting', { querystring: noQuery }), async (request) =>
    ok(state.notificationSettings.get(request.account.id)),
  )

  app.put('/app/user/notification/setting', route('notify.settingUpdate', { body: settingBody }), async (request) => {
    state.notificationSettings.put(request.account.id, request.body)
    return ok(null, '设置已保存')
  })
}
