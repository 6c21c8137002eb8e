// The splash bar's fill for a hint: the first matching stage wins.
const STAGES = [
  [['探测可用线路'], 0.34],
  [['加载基础配置'], 0.68],
  [['加载登录配置'], 0.82],
  [['返回登录页', '会话已失效', '状态已过期'], 0.94],
]

export const SPLASH_LOTTIE_PATH = '/lottie/loader.json'

export function splashProgressForHint(hint) {
  const text = String(hint ?? '')
  for (const [needles, fraction] of STAGES) if (needles.some((needle) => text.includes(needle))) return fraction
  return 0.16
}
