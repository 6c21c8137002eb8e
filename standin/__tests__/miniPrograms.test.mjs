// The mini-program list (signed-in callers; web entries on the stand-in's own pages), the
// pages themselves, and the public weather widget with its icons.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { WIDGET_ID } from '../areas/miniPrograms/state.mjs'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()
const WEATHER_QUERY = 'unit=c&language=zh-Hans&detected=zh-cn'
const JSON_ACCEPT = { Accept: 'application/json' }

describe('mini programs', () => {
  it('lists for signed-in callers, web entries on the stand-in, as the admin sets them', async () => {
    assert.equal((await getJson(served.origin, '/app/miniProgram/list')).body.code, 401)
    const token = (await signIn(served.origin, 'demo')).access_token
    const listed = (await getJson(served.origin, '/app/miniProgram/list', bearer(token))).body.data
    const calendar = listed.find((entry) => entry.title === '赛事日历')
    assert.equal(calendar.url, `${served.origin}/mini/pages/calendar?view=week`)
    assert.ok(
      listed.some((entry) => entry.appId === 'ai_assistant'),
      'the client drops the assistant, not the server',
    )

    await served.admin.miniPrograms.setList([{ id: 1, title: '攻略', entryType: 'web', page: 'guide' }])
    assert.deepEqual((await getJson(served.origin, '/app/miniProgram/list', bearer(token))).body.data, [
      { id: 1, title: '攻略', entryType: 'web', url: `${served.origin}/mini/pages/guide` },
    ])
  })

  it('serves its pages with their own policy, and only page names', async () => {
    const page = await fetch(`${served.origin}/mini/pages/calendar?view=week`)
    assert.equal(page.status, 200)
    assert.match(page.headers.get('content-security-policy'), /default-src 'none'/)
    assert.match(await page.text(), /<h1 data-testid="mini-page-title">赛事日历<\/h1>/)
    for (const path of ['/mini/pages/..%2Fadmin', '/mini/pages/Guide', '/mini/pages/guide?x=1'])
      assert.equal((await fetch(`${served.origin}${path}`)).status, 400, path)
    assert.deepEqual((await served.admin.miniPrograms.requests()).pages, { calendar: 1 })
  })

  it('answers the weather widget only for its id, query and JSON, counting requests', async () => {
    const weather = await getJson(served.origin, `/api/weather/${WIDGET_ID}?${WEATHER_QUERY}`, JSON_ACCEPT)
    assert.equal(weather.body.success, true)
    assert.deepEqual(
      weather.body.results.map((block) => block.UIType),
      ['main', 'chart', 'carousel', 'carousel'],
    )
    const refused = [
      [`/api/weather/${'0'.repeat(36)}?${WEATHER_QUERY}`, JSON_ACCEPT, 404],
      [`/api/weather/${WIDGET_ID}?unit=f&language=zh-Hans&detected=zh-cn`, JSON_ACCEPT, 400],
      [`/api/weather/${WIDGET_ID}?${WEATHER_QUERY}`, {}, 406],
    ]
    for (const [path, headers, status] of refused) assert.equal((await fetch(`${served.origin}${path}`, { headers })).status, status, path)
    assert.equal((await served.admin.miniPrograms.requests()).weather, 3)
  })

  it('serves icons by letters and digits only', async () => {
    const icon = await fetch(`${served.origin}/widget2/assets/img/chameleon/56/4.svg`)
    assert.equal(icon.headers.get('content-type'), 'image/svg+xml')
    assert.match(await icon.text(), /^<svg /)
    assert.equal((await fetch(`${served.origin}/widget2/assets/img/chameleon/56/a%2Fb.svg`)).status, 400)
  })
})
