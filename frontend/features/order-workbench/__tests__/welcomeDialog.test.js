// @vitest-environment node
// The message dialog's rules: where the personal text starts, an unchanged save only
// closes, and a personal text may not be empty.
import { describe, expect, it } from 'vitest'
import { initialPersonalText, messageModeLabel, messageToSave, offlineReplyState } from '../welcomeDialog.js'
import { activeTasksFigure, activeTasksText, workStatusColor, workStatusLabel } from '../workStatus.js'

describe('the message dialog', () => {
  it.each([
    [{ message: '我的欢迎语', platformMessage: '平台的' }, '我的欢迎语'],
    [{ message: '  ', platformMessage: '平台的' }, '平台的'],
    [{ message: '', platformMessage: undefined }, ''],
  ])('starts the personal text from %o', (props, text) => {
    expect(initialPersonalText(props)).toBe(text)
  })

  it.each([
    ['PLATFORM kept', { mode: 'PLATFORM', text: '' }, { mode: 'PLATFORM', message: '旧的' }, { close: true }],
    ['PERSONAL unchanged', { mode: 'PERSONAL', text: ' 旧的 ' }, { mode: 'PERSONAL', message: '旧的' }, { close: true }],
    ['PERSONAL empty', { mode: 'PERSONAL', text: '  ' }, { mode: 'PLATFORM', message: '' }, { error: '个人离线回复不能为空' }],
    ['PERSONAL new text', { mode: 'PERSONAL', text: ' 新的 ' }, { mode: 'PERSONAL', message: '旧的' }, { mode: 'PERSONAL', message: '新的' }],
    ['back to PLATFORM', { mode: 'PLATFORM', text: '新的' }, { mode: 'PERSONAL', message: '旧的' }, { mode: 'PLATFORM', message: '旧的' }],
  ])('%s', (_, input, current, result) => {
    expect(messageToSave({ ...input, noun: '离线回复' }, current)).toEqual(result)
  })
})

describe('reception status', () => {
  it.each([
    ['AVAILABLE', '#22c55e', '可接待'],
    ['BUSY', '#f59e0b', '处理中'],
    ['OFFLINE', '#94a3b8', '已离线'],
    ['ON_LEAVE', '#94a3b8', 'ON_LEAVE'],
    ['', '#94a3b8', '未知状态'],
  ])('shows %s with its dot and label', (status, color, label) => {
    expect([workStatusColor(status), workStatusLabel(status)]).toEqual([color, label])
  })

  it.each([
    [{ activeTaskCount: 3, maxActiveTasks: 20 }, '在办 3/20', '3 / 20'],
    [{ activeTaskCount: 3, maxActiveTasks: 0 }, '在办 3', '3 / —'],
    [{ activeTaskCount: 0, maxActiveTasks: 1 }, '在办 0/1', '0 / 1'],
  ])('counts tasks in hand against the limit only when there is one: %o', (profile, header, figure) => {
    expect([activeTasksText(profile), activeTasksFigure(profile)]).toEqual([header, figure])
  })

  it.each([
    ['PERSONAL', 'OFFLINE', '个人', '已离线，正在生效'],
    ['PLATFORM', 'AVAILABLE', '平台', '设为「已离线」后生效'],
    ['', 'BUSY', '平台', '设为「已离线」后生效'],
  ])('labels mode %s and the offline reply while %s', (mode, status, label, state) => {
    expect([messageModeLabel(mode), offlineReplyState(status)]).toEqual([label, state])
  })
})
