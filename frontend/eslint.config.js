// Lint rules of the front end. Formatting is Prettier's (npm run lint runs both).
import js from '@eslint/js'
import prettier from 'eslint-config-prettier'
import vue from 'eslint-plugin-vue'
import globals from 'globals'

// Folders a folder's modules must not import, so that the layers stay one-directional:
// the spine knows neither the request layer nor the areas, and only an area's own
// index.js is reachable from elsewhere.
const forbidden = (folders, why) => ({
  regex: `^\\.\\.?/(.*/)?(${folders.join('|')})(/|$)`,
  message: why,
})

const restrictImports = (...patterns) => ({ 'no-restricted-imports': ['error', { patterns }] })

export default [
  { ignores: ['dist/', 'public/'] },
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
  {
    files: ['app/**'],
    rules: restrictImports(
      forbidden(['api', 'features', 'shared'], 'the spine (app/) imports nothing from api/, shared/ or features/; the entry wires them together'),
    ),
  },
  {
    files: ['api/**'],
    rules: restrictImports(forbidden(['features', 'components', 'composables'], 'the request layer (api/) imports neither areas nor components')),
  },
  {
    files: ['shared/**'],
    rules: restrictImports(forbidden(['features'], 'shared/ is used by the areas and imports none of them')),
  },
]
