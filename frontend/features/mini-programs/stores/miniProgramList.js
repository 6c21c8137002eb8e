// The signed-in account's shown mini programs, fresh for five minutes; `force` asks again.
import { defineAccountStore } from '../../../session/defineAccountStore.js'
import { miniProgramRepository } from '../miniProgramRepository.js'

export const MINI_PROGRAM_LIST_MAX_AGE_MS = 5 * 60_000

export const createMiniProgramList = (repository = miniProgramRepository, options = {}) =>
  defineAccountStore({ load: () => repository.list(), initial: () => [], maxAgeMs: MINI_PROGRAM_LIST_MAX_AGE_MS, ...options })

export const miniProgramList = createMiniProgramList()
