// A chat card's press: the list asked again past its cache, then the listed entry the card
// stands for opens (never the card's own address or icon), or the user hears it is gone.
// One press at a time: another while one runs shares it.
import { errorMessage } from '../../api/envelope.js'
import { OPEN_MINI_PROGRAM_EVENT, raisePageEvent } from '../../app/events.js'
import { toast } from '../../app/ui/toast.js'
import { findListedProgram } from './miniProgramRecords.js'
import { miniProgramList } from './stores/miniProgramList.js'

export const CardTexts = Object.freeze({ gone: '该小程序已下架', failed: '打开小程序失败' })

export function createCardOpener({ list = miniProgramList, raise = raisePageEvent, notify = toast } = {}) {
  let running = null
  return function openMiniProgramCard(card) {
    running ??= (async () => {
      try {
        const found = findListedProgram(await list.refresh({ force: true }), card)
        if (found) raise(OPEN_MINI_PROGRAM_EVENT, { item: found })
        else notify.warning(CardTexts.gone)
        return found
      } catch (error) {
        notify.error(errorMessage(error, CardTexts.failed))
        return null
      } finally {
        running = null
      }
    })()
    return running
  }
}

export const openMiniProgramCard = createCardOpener()
