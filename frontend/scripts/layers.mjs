// The front end's layers, lowest first: a module imports only from its own layer or below.
export const LAYERS = ['app', 'api', 'session', 'shared', 'features']

// Helpers that import nothing and so may serve every layer, the lower ones included.
export const PURE_HELPERS = [
  'shared/format/fileNames.js',
  'shared/format/money.js',
  'shared/format/sizes.js',
  'shared/format/serviceTypes.js',
  'shared/format/durations.js',
  'shared/format/webAddress.js',
  'shared/format/isolate.js',
  'shared/components/LoadState/LoadState.vue',
]
