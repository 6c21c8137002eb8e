// Link cards: one preview fetch per address for the window's life, shared by every
// bubble that shows the address.
import { isDesktopShell } from '../../../app/bridge/index.js'
import { fetchUrlPreviewMeta } from '../../../app/shell.js'
import { localLinkCard, mergeLinkPreview } from './textTokens.js'

export function createLinkPreviews({ fetchMeta = fetchUrlPreviewMeta, available = isDesktopShell } = {}) {
  const answers = new Map() // url -> Promise of the card

  return {
    available: () => available(),
    localCard: localLinkCard,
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
            ),
        )
      }
      return answers.get(url)
    },
  }
}

export const linkPreviews = createLinkPreviews()
