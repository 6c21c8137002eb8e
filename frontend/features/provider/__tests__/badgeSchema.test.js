// @vitest-environment node
// The apply form read from the schema's shapes, dependent selects and the data sent.
import { describe, expect, it } from 'vitest'
import { DEFAULT_FIELD, fieldOptions, formPayload, formProblem, readSchema, withValue } from '../badgeSchema.js'

const RANK_FIELDS = [
  { key: 'gameId', label: '游戏', type: 'SELECT', required: true, options: [{ value: '1', label: '甲' }, '2'] },
  {
    key: 'rank',
    label: '段位',
    type: 'enum',
    required: true,
    dependsOn: 'gameId',
    enum: [{ id: 'king', name: '王者', gameId: '1' }, { value: 'ace', label: '王牌', parentValue: '2' }, { value: 'any' }, { value: '' }],
  },
  { name: 'tier', title: '小段', type: 'DROPDOWN', dependsOn: 'rank', options: ['1', '2'] },
  { field: 'note', type: 'MULTILINE', hint: '说说看', maxLength: 20 },
  { label: '无键' },
]

describe('reading the schema', () => {
  it.each([
    ['a list', RANK_FIELDS],
    ['JSON text', JSON.stringify(RANK_FIELDS)],
    ['an object holding fields', { fields: RANK_FIELDS }],
    ['an object holding items', { items: RANK_FIELDS }],
  ])('%s', (_, raw) => {
    const fields = readSchema(raw)
    expect(fields.map((field) => [field.key, field.label, field.type, field.required])).toEqual([
      ['gameId', '游戏', 'select', true],
      ['rank', '段位', 'select', true],
      ['tier', '小段', 'select', false],
      ['note', '补充信息', 'textarea', false],
    ])
    expect(fields[1].options.map((option) => [option.value, option.label, option.parent])).toEqual([
      ['king', '王者', '1'],
      ['ace', '王牌', '2'],
      ['any', 'any', ''],
    ])
    expect(fields[3]).toMatchObject({ placeholder: '说说看', maxLength: 20 })
  })

  it('reads an object of objects as key -> field', () => {
    expect(readSchema({ rank: { label: '段位', type: 'SELECT', options: ['a'] } }).map((field) => [field.key, field.type])).toEqual([['rank', 'select']])
    expect(
      readSchema({ properties: { story: { title: '经历', type: 'TEXTAREA', required: true } } }).map((field) => [field.key, field.label, field.required]),
    ).toEqual([['story', '经历', true]])
  })

  it.each([[null], [''], ['not json'], [[]], [{ fields: [] }], [[{ label: 'no key' }]]])('%o gives the one remark field', (raw) => {
    expect(readSchema(raw)).toEqual([{ ...DEFAULT_FIELD, options: [] }])
  })
})

describe('dependent selects and the form', () => {
  const fields = readSchema(RANK_FIELDS)
  const [game, rank] = fields

  it('offers options of the chosen parent, asks for the parent first and clears dependants when it changes', () => {
    expect(fieldOptions(rank, {})).toEqual({ options: [], hint: '请先选择游戏' })
    expect(fieldOptions(fields[2], {}).hint).toBe('请先选择前置项目')
    expect(fieldOptions(rank, { gameId: '2' }).options.map((option) => option.value)).toEqual(['ace', 'any'])
    expect(fieldOptions(readSchema([{ key: 'k', type: 'SELECT' }])[0], {}).hint).toBe('暂无可选项')
    const filled = { gameId: '1', rank: 'king', tier: '2', note: 'x' }
    expect(withValue(fields, filled, 'gameId', '2')).toEqual({ gameId: '2', rank: '', tier: '', note: 'x' })
    expect(game.options.map((option) => option.value)).toEqual(['1', '2'])
  })

  it.each([
    [{}, '请填写游戏'],
    [{ gameId: '1' }, '请填写段位'],
    [{ gameId: '1', rank: ' king ' }, ''],
  ])('%o: "%s"', (values, problem) => expect(formProblem(fields, values)).toBe(problem))

  it('says a required select without options has none to choose', () => {
    expect(formProblem(readSchema([{ key: 'zone', label: '区服', type: 'SELECT', required: true }]), {})).toBe('区服暂时没有可选项')
  })

  it.each([
    [
      { gameId: '12', rank: ' king ', tier: '', note: '  ' },
      { gameId: '12', formData: { rank: 'king' } },
    ],
    [
      { gameId: 'abc', rank: 'king' },
      { gameId: '', formData: { rank: 'king' } },
    ],
  ])('%o sends %o', (values, payload) => expect(formPayload(fields, values)).toEqual(payload))
})
