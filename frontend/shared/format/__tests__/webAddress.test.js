import { describe, expect, it } from 'vitest'
import { imageAddress, mediaAddress, webAddress } from '../webAddress.js'

describe('addresses a page may load', () => {
  // [value, webAddress, imageAddress, mediaAddress]
  it.each([
    ['https://cdn.example/a.png', 'https://cdn.example/a.png', 'https://cdn.example/a.png', 'https://cdn.example/a.png'],
    ['  HTTP://cdn.example/a.png ', 'HTTP://cdn.example/a.png', 'HTTP://cdn.example/a.png', 'HTTP://cdn.example/a.png'],
    ['data:image/png;base64,AAAA', '', 'data:image/png;base64,AAAA', ''],
    [' DATA:image/gif;base64,R0lG', '', 'DATA:image/gif;base64,R0lG', ''],
    ['data:text/html,<script>', '', '', ''],
    ['blob:http://127.0.0.1/1f2e', '', '', 'blob:http://127.0.0.1/1f2e'],
    ['javascript:alert(1)', '', '', ''],
    ['file:///etc/passwd', '', '', ''],
    ['https://', '', '', ''],
    ['//cdn.example/a.png', '', '', ''],
    ['', '', '', ''],
    [null, '', '', ''],
    [42, '', '', ''],
  ])('%j', (value, web, image, media) => {
    expect([webAddress(value), imageAddress(value), mediaAddress(value)]).toEqual([web, image, media])
  })
})
