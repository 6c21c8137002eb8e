// The page's forbidden-word list, fetched through the conversation view's repository.
import { chatViewRepository } from '../chatViewRepository.js'
import { createForbiddenWordStore } from '../composables/forbiddenWords.js'

export const forbiddenWordList = createForbiddenWordStore({ fetchWords: (version) => chatViewRepository.forbiddenWords(version) })
