// The mini programs the server lists (the same for every account) and the weather widget's
// data. Web entries point at the stand-in's own pages, so their addresses follow its origin;
// the seeded list also carries the entries a client must drop (no title, a launch ticket,
// an app without id, a web entry without address, the AI assistant).

export const WIDGET_ID = '3f1c6a52-9b7e-4d2a-8c41-5e0f7a9b2d63'

// `url` of a web entry is a page name under /mini/pages/, made absolute when listed.
export const SEED_PROGRAMS = Object.freeze([
  { id: 101, title: '天气', entryType: 'app', appId: 'weather', sort: 1, description: '实时天气、未来预报与生活指数' },
  { id: 102, title: '收藏', entryType: 'app', appId: 'favorites', sort: 2, description: '收藏的消息与内容' },
  { id: 103, title: '赛事日历', entryType: 'web', page: 'calendar?view=week', sort: 3, description: '本周全部比赛一览' },
  { id: 104, title: '新手攻略', entryType: 'web', page: 'guide', sort: 4, description: '' },
  { id: 105, title: '签到中心', entryType: 'app', appId: 'checkin', sort: 5, description: '每日签到领奖励' },
  { id: 106, title: 'AI 助手', entryType: 'app', appId: 'ai_assistant', sort: 0, description: '智能问答' },
  { id: 107, title: '工作台', entryType: 'web', page: 'workbench', sort: 6, authMode: 'WORKBENCH_TICKET' },
  { id: 108, title: '活动报名', entryType: 'web', page: 'signup', sort: 7, requiresLaunchTicket: 'yes' },
  { id: 109, title: '', entryType: 'web', page: 'untitled', sort: 8 },
  { id: 110, title: '缺少编号', entryType: 'app', appId: '', sort: 9 },
  { id: 111, title: '缺少地址', entryType: 'web', page: '', sort: 10 },
])

export const PAGE_NAME = /^[a-z][a-z0-9-]{0,31}$/

export function createMiniProgramStore() {
  let programs = [...SEED_PROGRAMS]
  let weather = 0
  const pages = new Map() // page name -> requests
  return {
    list: () => programs,
    replace(entries) {
      programs = entries.map((entry) => ({ ...entry }))
    },
    countWeather: () => ++weather,
    countPage: (name) => pages.set(name, (pages.get(name) ?? 0) + 1),
    requests: () => ({ weather, pages: Object.fromEntries(pages) }),
    clear() {
      programs = [...SEED_PROGRAMS]
      weather = 0
      pages.clear()
    },
  }
}

// The widget's answer: a "main" block, a "chart" of the coming days and two "carousel"
// blocks of indices (one of which holds nothing a client shows).
export function weatherAnswer(now) {
  const day = (offset) => {
    const date = new Date(now + offset * 86400000)
    return `${date.getUTCMonth() + 1}/${date.getUTCDate()}`
  }
  const forecast = [
    ['今天', '31', '24', '1'],
    [day(1), '29', '23', '4'],
    [day(2), '27', '22', '10'],
    [day(3), '30', '25', '0'],
  ]
  return {
    success: true,
    results: [
      {
        UIType: 'main',
        size: [3, 2],
        data: [
          {
            location: '上海',
            updateAt: '10:30 更新',
            text: '多云',
            code: { now: '4' },
            temperature: '28',
            today: { low: '24', high: '31°' },
            sun: { rise: '05:12', set: '18:56' },
            suggestion: '午后有阵雨，出门记得带伞。',
            alarms: [{ title: '高温黄色预警', type: '高温', level: '黄色', description: '最高气温将升至35℃以上，注意防暑降温。', pubDate: '2026-07-01 08:00' }],
          },
        ],
      },
      {
        UIType: 'chart',
        data: forecast.map(([label, high, low, icon]) => ({
          xAxis: label,
          yAxis: [{ data: high }, { data: low }],
          content: [[{ type: 'text', text: label }], [{ type: 'icon', code: icon }]],
        })),
      },
      {
        UIType: 'carousel',
        size: [3, 1],
        data: [
          {
            header: '紫外线 指数',
            content: [
              { type: 'icon', code: '0' },
              { type: 'text', text: '强', suffix: '' },
            ],
          },
          { header: '穿衣', content: ['短袖', { type: 'icon', code: '1' }] },
          { header: '洗车指数', content: [{ type: 'icon', code: '4' }] },
        ],
      },
      { UIType: 'carousel', data: [{ header: '空气质量', content: ['良'] }] },
    ],
  }
}

// A small icon per code; the colour only tells the codes apart.
export function weatherIcon(code) {
  const hue = (Number.parseInt(code, 36) * 47) % 360
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 56 56"><circle cx="28" cy="28" r="18" fill="hsl(${hue} 80% 55%)"/></svg>`
}
