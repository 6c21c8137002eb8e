// Link cards: one preview fetch per address for the window's life, shared by every
// bubble that shows the address.
import { isDesktopShell } from '../../../app/bridge/index.js'
import { fetchUrlPreviewMeta } from '../../../app/shell.js'
import { localLinkCard, mergeLinkPreview } from './textTokens.js'

export function createLinkPreviews({ fetchMeta = fetchUrlPreviewMeta, available = isDesktopShell } = {}) {
  const answers = new Map() // url -> Promise of the card
  const settled = new Map() // url -> the card, once its fetch is over

  return {
    available: () => available(),
    localCard: localLinkCard,
    // The card when its fetch is over already (a bubble then draws it at once), else null.
    known: (url) => settled.get(url) ?? null,
    // The fetched card (the local one when the fetch fails).
    cardOf(url) {
      if (!answers.has(url)) {
        const local = localLinkCard(url)
        answers.set(
          url,
          Promise.resolve()
            .then(() => fetchMeta(url))
            .then(
              (meta) => mergeLinkPreview(local, meta),
              () => local,
            )
            .then((card) => {
              settled.set(url, card)
              return card
            }),
        )
      }
      return answers.get(url)
    },
  }
}

export const linkPreviews = createLinkPreviews()
