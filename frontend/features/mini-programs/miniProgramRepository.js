// The mini-program list's server call.
import { ApiError, decodeData, toApiError } from '../../api/envelope.js'
import { ApiPath } from '../../api/apiPath.js'
import { http } from '../../api/http.js'
import { AppConfig } from '../../app/runtimeConfig.js'
import { loopbackBuild, shownPrograms } from './miniProgramRecords.js'

export const MiniProgramFallback = Object.freeze({
  list: '获取小程序列表失败',
  notList: '小程序接口 data 不是数组',
})

export function createMiniProgramRepository(api, { baseUrls = () => AppConfig.baseUrls, selfOrigin = () => globalThis.location?.origin ?? '' } = {}) {
  return {
    // The shown entries, sorted.
    async list() {
      let data
      try {
        data = decodeData((await api.get(ApiPath.appMiniProgramList)).data, MiniProgramFallback.list)
      } catch (error) {
        throw toApiError(error, MiniProgramFallback.list)
      }
      if (!Array.isArray(data)) throw new ApiError(MiniProgramFallback.notList)
      return shownPrograms(data, { allowLoopback: loopbackBuild(baseUrls()), selfOrigin: selfOrigin() })
    },
  }
}

export const miniProgramRepository = createMiniProgramRepository(http)
