// Lint rules of the JavaScript outside the front end: the stand-ins, the test harnesses and
// the benchmarks, all plain Node modules (a few scripts run inside the page). Run from the
// repository's root by scripts/lint-js; formatting is Prettier's, as in the front end.
import js from '@eslint/js'
import prettier from 'eslint-config-prettier'
import globals from 'globals'

export default [
  { ignores: ['**/node_modules/', 'frontend/', 'build/', 'test-results/', '**/data/'] },
  js.configs.recommended,
  prettier,
  {
    files: ['standin/**', 'tests/**', 'bench/**'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.node },
    },
    rules: {
      // An unused catch binding, a leading underscore or a rest's sibling says "deliberately left out".
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none', ignoreRestSiblings: true }],
    },
  },
  {
    // Functions handed to the page (page.evaluate) and scripts loaded into it run in the browser.
    files: ['tests/e2e/**', 'tests/smoke/**', 'bench/**'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
]
