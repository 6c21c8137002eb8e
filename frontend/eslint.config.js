// Lint rules of the front end. Formatting is Prettier's (npm run lint runs both).
import { dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import js from '@eslint/js'
import prettier from 'eslint-config-prettier'
import vue from 'eslint-plugin-vue'
import globals from 'globals'
import boundaries from 'eslint-plugin-boundaries'
import { LAYERS, PURE_HELPERS } from './scripts/layers.mjs'

// Layers and areas: a module imports from its own layer or those below it (LAYERS, lowest
// first), pure helpers from everywhere; an area reaches another area only through its
// index.js. Tests and scripts are outside the layers.
const layerBelow = (layer) => LAYERS.slice(0, LAYERS.indexOf(layer))
const sourceFiles = ['**/*.js', '**/*.vue']
const outsideLayers = ['**/__tests__/**', 'test/**', 'scripts/**', 'lint-fixtures/**', '*.config.js']
const layerRules = {
  files: sourceFiles,
  ignores: outsideLayers,
  plugins: { boundaries },
  settings: {
    'boundaries/root-path': dirname(fileURLToPath(import.meta.url)),
    'boundaries/elements': [
      { type: 'area', pattern: 'features/*', partialMatch: false, capture: ['area'] },
      ...LAYERS.filter((l) => l !== 'features').map((layer) => ({ type: layer, pattern: layer, partialMatch: false })),
    ],
    'boundaries/files': [
      { category: 'pure', pattern: PURE_HELPERS },
      { category: 'registry', pattern: 'features/index.js' },
      // Each window kind's list of areas is the registry of that window.
      { category: 'registry', pattern: 'features/windows/*.js' },
      { category: 'entry', pattern: 'main.js' },
    ],
  },
  rules: {
    'boundaries/dependencies': [
      'error',
      {
        default: 'disallow',
        policies: [
          { allow: { to: { module: { origin: ['external', 'core'] } } } },
          { allow: { to: { file: { categories: 'pure' } } } },
          ...LAYERS.filter((l) => l !== 'features').map((layer) => ({
            from: { element: { type: layer } },
            allow: { to: { element: { types: [layer, ...layerBelow(layer)] } } },
          })),
          { from: { element: { type: 'area' } }, allow: { to: { element: { types: layerBelow('features') } } } },
          { from: { element: { type: 'area' } }, allow: { to: { element: { type: 'area', captured: { area: '{{ from.element.captured.area }}' } } } } },
          { from: { element: { type: 'area' } }, allow: { to: { element: { type: 'area', fileInternalPath: 'index.js' } } } },
          // The registry and the entry wire the layers together.
          { from: { file: { categories: ['registry', 'entry'] } }, allow: { to: { file: { path: '**' } } } },
          // What every layer may import must import nothing itself.
          { from: { file: { categories: 'pure' } }, disallow: { to: { module: { origin: 'local' } } } },
        ],
      },
    ],
  },
}

export default [
  { ignores: ['dist/', 'public/', 'lint-fixtures/'] },
  js.configs.recommended,
  ...vue.configs['flat/recommended'],
  prettier,
  {
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    rules: {
      // Root components of a window are one word (App), as are several spine parts.
      'vue/multi-word-component-names': 'off',
      // Server and peer text is text; server HTML goes through SafeHtml, which sanitises it.
      'vue/no-v-html': 'error',
    },
  },
  {
    files: ['shared/components/SafeHtml/SafeHtml.vue'],
    rules: { 'vue/no-v-html': 'off' },
  },
  {
    // Build scripts and the tests that run under Node or start the stand-in.
    files: ['scripts/**', 'vite.config.js', 'eslint.config.js', '**/__tests__/**', 'test/**'],
    languageOptions: { globals: { ...globals.node } },
  },
  layerRules,
]
