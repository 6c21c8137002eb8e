// Runs a composable as a component's setup would, without mounting: inside an effect
// scope, so its watchers run and its onScopeDispose cleanups fire on stopScopes().
import { effectScope } from 'vue'

const scopes = []

export function runInScope(fn) {
  const scope = effectScope()
  scopes.push(scope)
  return scope.run(fn)
}

export function stopScopes() {
  for (const scope of scopes.splice(0)) scope.stop()
}
