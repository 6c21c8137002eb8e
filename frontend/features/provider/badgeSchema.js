// The apply form read from a badge's schema: JSON text, a list, or an object holding the
// list under `fields`, `items` or `properties` (an object of objects is key -> field).
// Dependent selects, the values cleared when their parent changes, the checks before
// submitting and the form data sent.
import { asObject, bool, nullableInt, text } from '../../api/envelope.js'

export const FieldType = Object.freeze({ text: 'text', textarea: 'textarea', select: 'select' })
const TEXTAREA = new Set(['TEXTAREA', 'MULTILINE'])
const SELECT = new Set(['SELECT', 'DROPDOWN', 'ENUM'])

export const DEFAULT_FIELD = Object.freeze({
  key: 'remark',
  label: '申请备注',
  type: FieldType.textarea,
  required: false,
  placeholder: '可以补充你的经历、能力或申请理由',
  options: [],
  maxLength: 1000,
  dependsOn: '',
})

export const isGameField = (key) => text(key).toLowerCase() === 'gameid'

function parsed(raw) {
  if (typeof raw !== 'string') return raw
  try {
    return JSON.parse(raw)
  } catch {
    return null
  }
}

function optionFrom(raw) {
  const source = asObject(raw)
  if (!source) {
    const value = text(raw)
    return value ? { value, label: value, parent: '' } : null
  }
  const value = text(source.value ?? source.id)
  if (!value) return null
  return { value, label: text(source.label ?? source.name) || value, parent: text(source.parentValue ?? source.gameId) }
}

function fieldFrom(raw, keyHint = '') {
  const source = asObject(raw)
  if (!source) return null
  const key = text(source.key ?? source.name ?? source.field) || text(keyHint)
  if (!key) return null
  const type = text(source.type).toUpperCase()
  const options = Array.isArray(source.options) ? source.options : Array.isArray(source.enum) ? source.enum : []
  const maxLength = nullableInt(source.maxLength)
  return {
    key,
    label: text(source.label ?? source.title) || '补充信息',
    type: TEXTAREA.has(type) ? FieldType.textarea : SELECT.has(type) ? FieldType.select : FieldType.text,
    required: bool(source.required),
    placeholder: text(source.placeholder ?? source.hint),
    options: options.map(optionFrom).filter(Boolean),
    maxLength: maxLength !== null && maxLength > 0 ? maxLength : null,
    dependsOn: text(source.dependsOn),
  }
}

export function readSchema(raw) {
  const value = parsed(raw)
  let entries = []
  if (Array.isArray(value)) entries = value.map((item) => [item, ''])
  else if (asObject(value)) {
    const list = ['fields', 'items', 'properties'].map((name) => value[name]).find((member) => member !== undefined)
    const holder = list === undefined ? value : list
    if (Array.isArray(holder)) entries = holder.map((item) => [item, ''])
    else if (asObject(holder)) entries = Object.entries(holder).map(([key, item]) => [item, key])
  }
  const fields = entries.map(([item, key]) => fieldFrom(item, key)).filter(Boolean)
  return fields.length ? fields : [{ ...DEFAULT_FIELD, options: [] }]
}

// What a select offers with the current values, and the hint when it offers nothing.
export function fieldOptions(field, values) {
  if (field.type !== FieldType.select) return { options: [], hint: '' }
  if (field.dependsOn) {
    const parent = text(values[field.dependsOn])
    if (!parent) return { options: [], hint: `请先选择${isGameField(field.dependsOn) ? '游戏' : '前置项目'}` }
    const options = field.options.filter((option) => !option.parent || option.parent === parent)
    return { options, hint: options.length ? '' : '暂无可选项' }
  }
  return { options: field.options, hint: field.options.length ? '' : '暂无可选项' }
}

// A changed value clears every field that depends on it, and theirs in turn.
export function withValue(fields, values, key, value) {
  const next = { ...values, [key]: value }
  const cleared = [key]
  while (cleared.length) {
    const parent = cleared.pop()
    for (const child of fields) {
      if (child.dependsOn === parent && next[child.key] !== '' && next[child.key] !== undefined) {
        next[child.key] = ''
        cleared.push(child.key)
      }
    }
  }
  return next
}

// The first problem of the filled form, or ''.
export function formProblem(fields, values) {
  for (const field of fields) {
    if (!field.required) continue
    if (field.type === FieldType.select && fieldOptions(field, values).options.length === 0) return `${field.label}暂时没有可选项`
    if (!text(values[field.key])) return `请填写${field.label}`
  }
  return ''
}

// Every non-empty trimmed value but the game's; the game id only when it is all digits.
export function formPayload(fields, values) {
  const formData = {}
  let gameId = ''
  for (const field of fields) {
    const value = text(values[field.key])
    if (isGameField(field.key)) {
      if (/^[0-9]+$/.test(value)) gameId = value
      continue
    }
    if (value) formData[field.key] = value
  }
  return { gameId, formData }
}
