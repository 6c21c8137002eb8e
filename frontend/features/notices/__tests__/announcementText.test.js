// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { announcementCopyText, htmlToText } from '../announcementText.js'

describe('announcement text for the clipboard', () => {
  it.each([
    ['paragraphs and breaks', '<p>第一段</p><p>第二段<br>换行</p>', '第一段\n第二段\n换行'],
    ['list items', '<ul><li>规则一</li><li class="x">规则二</li></ul>', '· 规则一\n· 规则二'],
    ['headings and inline tags', '<h2>标题</h2><p>含<b>粗体</b>与<a href="https://a.test">链接</a></p>', '标题\n含粗体与链接'],
    ['the five entities, decoded once', '<p>&lt;b&gt; &amp; &quot;引&quot; &#39;单&#39; &amp;lt;</p>', '<b> & "引" \'单\' &lt;'],
    ['blank lines collapsed to one, lines trimmed', '<p>  一  </p><br><br><br><p>二</p>', '一\n\n二'],
    ['script and style left out', '<style>p{color:red}</style><p>正文</p><script>alert(1)</script>', '正文'],
    ['no markup survives', '<img src=x onerror=alert(1)><p>图</p>', '图'],
    ['empty', '', ''],
  ])('%s', (_, html, expected) => {
    expect(htmlToText(html)).toBe(expected)
  })

  it('joins title, detail time and body', () => {
    const copied = announcementCopyText({ title: '维护', publishTime: '', html: '<p>今晚维护</p>' })
    expect(copied).toBe('维护\n今晚维护')
    expect(announcementCopyText({ title: 'T', publishTime: '2026-03-01 10:00:00', html: '<p>x</p>' }).split('\n')[1]).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/)
  })
})
