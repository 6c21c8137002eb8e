// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { registerWorkspaceService, startWorkspaceServices } from '../registry.js'

describe('workspace services', () => {
  it('start together, keep running when one fails to start, and stop together once', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const seen = []
    registerWorkspaceService('first', () => (seen.push('first started'), () => seen.push('first stopped')))
    registerWorkspaceService('broken', () => {
      throw new Error('no chat')
    })
    registerWorkspaceService('last', () => (seen.push('last started'), () => seen.push('last stopped')))
    expect(() => registerWorkspaceService('first', () => {})).toThrow('registered twice')

    const stop = startWorkspaceServices()
    expect(seen).toEqual(['first started', 'last started'])
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('broken'), expect.any(Error))
    // An area that came later registers while the workspace shows: its service joins.
    registerWorkspaceService('later', () => (seen.push('later started'), () => seen.push('later stopped')))
    expect(seen).toEqual(['first started', 'last started', 'later started'])
    stop()
    stop()
    expect(seen).toEqual(['first started', 'last started', 'later started', 'first stopped', 'last stopped', 'later stopped'])
    registerWorkspaceService('after', () => seen.push('after started'))
    expect(seen).not.toContain('after started')
  })
})
