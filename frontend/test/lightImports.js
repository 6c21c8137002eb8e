// What Vitest loads in place of a package's whole surface: each test file runs in a fresh
// worker, so whatever a component imports is loaded again for every file that mounts one.
//  - Vue without its template compiler (no test compiles a template at run time).
//  - The icon set one icon at a time: its package entry defines some 1,700 icons, so an
//    import of three icons becomes three imports of their own modules.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'

const require = createRequire(import.meta.url)
const ICONS_ENTRY = join(dirname(require.resolve('lucide-vue-next/package.json')), 'dist/esm/lucide-vue-next.js')

// Every exported name of the icon set -> the module that defines it.
function iconModules() {
  const modules = new Map()
  const text = readFileSync(ICONS_ENTRY, 'utf8')
  for (const [, names, file] of text.matchAll(/export \{([^}]*)\} from '\.\/icons\/([\w-]+\.js)'/g)) {
    for (const [, name] of names.matchAll(/default as (\w+)/g)) modules.set(name, `lucide-vue-next/dist/esm/icons/${file}`)
  }
  return modules
}

const ICON_IMPORT = /import\s*\{([^}]*)\}\s*from\s*['"]lucide-vue-next['"]/g

export function lightImports() {
  let modules = null
  return {
    name: 'quillo-test-light-imports',
    enforce: 'pre',
    transform(code, id) {
      if (id.includes('/node_modules/') || !code.includes('lucide-vue-next')) return null
      modules ??= iconModules()
      let changed = false
      const rewritten = code.replace(ICON_IMPORT, (whole, list) => {
        const lines = []
        for (const entry of list
          .split(',')
          .map((part) => part.trim())
          .filter(Boolean)) {
          const [name, local = name] = entry.split(/\s+as\s+/)
          const module = modules.get(name)
          if (!module) return whole
          lines.push(`import ${local} from '${module}'`)
        }
        changed = true
        // The same number of lines, so stack traces still point at the source's lines.
        return lines.join(';') + '\n'.repeat(whole.split('\n').length - 1)
      })
      return changed ? { code: rewritten, map: null } : null
    },
  }
}

// Vue as the application's code sees it, without the compiler.
export const VUE_RUNTIME = { find: /^vue$/, replacement: require.resolve('vue/dist/vue.runtime.esm-bundler.js') }
