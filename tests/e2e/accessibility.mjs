// The accessibility check every flow runs on each screen it opens: axe-core with the
// WCAG 2.0/2.1 A and AA rules and the best practices, failing on any critical or serious
// violation. Rules switched off are listed below, each with its reason.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];

// Rule id -> why it is off. Keep this the only place rules are switched off.
export const RULES_OFF = {};

const FAILING = new Set(['critical', 'serious']);

// Runs axe-core on `page` (or the part of it `include` names) and fails with each
// critical or serious violation, its nodes and their selectors, once the page's finite
// animations and transitions have ended. `label` names the screen in the message;
// `include` and `exclude` (CSS selectors) narrow the check to part of the page. Answers
// axe's result for callers that want more.
export async function expectAccessible(page, label, { include, exclude } = {}) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE_SOURCE);
  // A run can overlap a transition that starts while axe reads the page (a toast fading
  // out): what is wrong at rest is wrong on every run, so a failing run is judged again
  // once the page is at rest, and the last run's verdict holds.
  let failing = [];
  let result = null;
  for (let attempt = 0; attempt < 3; attempt += 1) {
    await atRest(page);
    result = await runAxe(page, include, exclude);
    failing = result.violations.filter((violation) => FAILING.has(violation.impact));
    if (failing.length === 0) break;
  }
  const report = failing
    .map((violation) => {
      const nodes = violation.nodes.slice(0, 6).map((node) => `    ${node.target.join(' ')}: ${node.failureSummary?.split('\n').slice(1, 2).join('').trim()}`);
      const more = violation.nodes.length > 6 ? [`    … ${violation.nodes.length - 6} more`] : [];
      return [`  ${violation.impact} ${violation.id} (${violation.help})`, ...nodes, ...more].join('\n');
    })
    .join('\n');
  assert.equal(failing.length, 0, `${label}: accessibility violations\n${report}`);
  return result;
}

// Colours are judged at rest: a dialog fading in is half transparent. Endless and
// scroll-linked animations never end; one that outlasts a few seconds is judged as is.
async function atRest(page) {
  await page
    .waitForFunction(
      () =>
        document
          .getAnimations()
          .every((animation) => animation.playState !== 'running' || animation.timeline !== document.timeline || animation.effect?.getComputedTiming().iterations === Infinity),
      null,
      { timeout: 5000 },
    )
    .catch(() => {});
}

function runAxe(page, include, exclude) {
  return page.evaluate(
    ([tags, off, include, exclude]) => {
      const context = include || exclude ? { include: include ? [include] : undefined, exclude: exclude ? [exclude] : [] } : document;
      return window.axe.run(context, {
        runOnly: { type: 'tag', values: tags },
        rules: Object.fromEntries(off.map((id) => [id, { enabled: false }])),
        resultTypes: ['violations'],
      });
    },
    [TAGS, Object.keys(RULES_OFF), include ?? null, exclude ?? null],
  );
}
