// The desktop smoke test's walk of popup "contacts": the contacts section opened as a user
// would, the first friend's row pressed, and where the floating profile card and the row
// stand logged once the card has the friend's id. Answers "main" (drawn in window main).
import { until } from '../../app/testHooks.js'
import { frontendDebugLog } from '../../app/shell.js'

const WAIT_MS = 20_000

const box = (element) => {
  const { left, top, width, height } = element.getBoundingClientRect()
  return { left: Math.round(left), top: Math.round(top), width: Math.round(width), height: Math.round(height) }
}

export async function showContactsCard(_name, { timeFactor = 1 } = {}) {
  const wait = WAIT_MS * (Number.isFinite(timeFactor) ? Math.max(1, timeFactor) : 1)
  const log = (line) => frontendDebugLog(`contacts: ${line}`)
  const fail = async (reason) => {
    await log(`failed: ${reason}`)
    throw new Error(reason)
  }
  const nav = await until(() => document.querySelector('[data-testid="workspace-nav-contacts"]'), wait)
  if (!nav) await fail('no workspace')
  nav.click()
  const row = await until(() => document.querySelector('[data-testid="contacts-section"] .contact-row[data-testid^="friend-"]'), wait)
  if (!row) await fail('no friend listed')
  row.click()
  const card = await until(() => {
    const shown = document.querySelector('[data-testid="friend-profile-card"]')
    return shown?.querySelector('[data-testid="friend-profile-id"]')?.textContent.trim() ? shown : null
  }, wait)
  if (!card) await fail('no profile card')
  // The card's own entrance has ended before the picture.
  await Promise.all(card.getAnimations({ subtree: true }).map((animation) => animation.finished.catch(() => {})))
  await log(
    JSON.stringify({
      friend: row.dataset.testid,
      name: card.querySelector('[data-testid="friend-profile-name"]')?.textContent.trim() ?? '',
      id: card.querySelector('[data-testid="friend-profile-id"]').textContent.trim(),
      card: box(card),
      row: box(row),
      viewport: { width: window.innerWidth, height: window.innerHeight },
    }),
  )
  return 'main'
}
