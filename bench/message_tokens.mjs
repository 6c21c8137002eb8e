#!/usr/bin/env node
// The text bubble's tokeniser (frontend/features/chat/bubbles/textTokens.js, imported as it
// is, no browser) on three kinds of long message, each at four sizes doubling:
//   phones: "13800138000." repeated (25,000 to 200,000 characters)
//   emoji:  "[e:smile]好" repeated (1,250 to 10,000 emoji tokens)
//   links:  a line with an address, an e-mail and a phone repeated (25,000 to 200,000
//           characters)
// Medians over the runs. The baseline, measured in the same run over the same text: one
// pass of a plain regular expression (the phone pattern for phones, the emoji token pattern
// for emoji), the least any tokeniser of that text costs; for links, linkify's own scan,
// which the tokeniser runs and cannot be cheaper than. Each doubling's
// ratio is the larger size's median over the smaller's: about 2 for a linear tokeniser.
// Goal: the 200,000-character phone text under 50 ms.
// Options: --runs N (default 15); other options of bench/run are ignored.
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { tokenizeMessageText } from "../frontend/features/chat/bubbles/textTokens.js";

const require = createRequire(
  new URL("../frontend/package.json", import.meta.url),
);
const { find: findLinks } = await import(
  pathToFileURL(require.resolve("linkifyjs")).href
);

// Each timing starts on a collected heap, so one size does not pay for another's garbage.
setFlagsFromString("--expose-gc");
const collect = runInNewContext("gc");

const GOAL_MS = 50;
const WARM_UP = 3;

function runsOption(argv) {
  const at = argv.indexOf("--runs");
  if (at < 0) return 15;
  const value = Number(argv[at + 1]);
  if (!Number.isInteger(value) || value < 1)
    throw new Error(
      `--runs needs a positive whole number, got ${argv[at + 1] ?? "nothing"}`,
    );
  return value;
}

const repeatTo = (unit, length) =>
  unit.repeat(Math.ceil(length / unit.length)).slice(0, length);
const KINDS = [
  {
    name: "phones",
    unit: "chars",
    sizes: [25_000, 50_000, 100_000, 200_000],
    text: (n) => repeatTo("13800138000.", n),
    baseline: (value) => value.match(/\+?\d[\d\s\-()]{6,}\d/g),
  },
  {
    name: "emoji",
    unit: "tokens",
    sizes: [1_250, 2_500, 5_000, 10_000],
    text: (n) => "[e:smile]好".repeat(n),
    baseline: (value) => value.match(/\[e:([A-Za-z0-9]*)\]/g),
  },
  {
    name: "links",
    unit: "chars",
    sizes: [25_000, 50_000, 100_000, 200_000],
    text: (n) =>
      repeatTo(
        "看 www.quillo.com/p?q=1 和 ops@quillo.com，电话 138 0013 8000。\n",
        n,
      ),
    baseline: (value) => findLinks(value),
  },
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2
    ? sorted[middle]
    : (sorted[middle - 1] + sorted[middle]) / 2;
}

function time(fn) {
  collect();
  const started = performance.now();
  const result = fn();
  return [performance.now() - started, result];
}

const summary = (what, measured, baseline, ratio) =>
  console.log(
    `#summary\t${what}\t${measured}\t${baseline}\t${ratio.toFixed(2)}`,
  );
const ms = (value) => value.toFixed(1);
const label = (kind, size) =>
  kind.unit === "chars" ? `${size / 1000}k chars` : `${size / 1000}k tokens`;

const runs = runsOption(process.argv.slice(2));
console.log(
  `message tokens: ${runs} runs per size (median ms; baseline: a regular expression pass, for links linkify's scan, over the same text)`,
);
let failed = false;
for (const kind of KINDS) {
  const rows = [];
  for (const size of kind.sizes) {
    const value = kind.text(size);
    const measured = [];
    const baseline = [];
    let segments = 0;
    for (let run = 0; run < WARM_UP + runs; run++) {
      // Alternated, so both see the same machine load.
      const [tokensMs, result] = time(() => tokenizeMessageText(value));
      const [plainMs] = time(() => kind.baseline(value));
      if (run < WARM_UP) continue;
      measured.push(tokensMs);
      baseline.push(plainMs);
      segments = result.length;
    }
    rows.push({
      size,
      length: value.length,
      segments,
      median: median(measured),
      baseline: median(baseline),
    });
  }
  console.log(`\n${kind.name}`);
  console.log(
    "size\tlength\tsegments\ttokens ms\tbaseline ms\tratio to baseline\tratio to half size",
  );
  rows.forEach((row, i) => {
    const doubling = i > 0 ? (row.median / rows[i - 1].median).toFixed(2) : "-";
    console.log(
      `${label(kind, row.size)}\t${row.length}\t${row.segments}\t${ms(row.median)}\t${ms(row.baseline)}\t${(row.median / row.baseline).toFixed(1)}\t${doubling}`,
    );
  });
  const largest = rows.at(-1);
  const half = rows.at(-2);
  summary(
    `message tokens ${kind.name} ${label(kind, largest.size)} (ms)`,
    ms(largest.median),
    ms(largest.baseline),
    largest.median / largest.baseline,
  );
  summary(
    `message tokens ${kind.name} ${label(kind, largest.size)} over ${label(kind, half.size)} (ms)`,
    ms(largest.median),
    ms(half.median),
    largest.median / half.median,
  );
  if (kind.name === "phones" && largest.median >= GOAL_MS) {
    console.log(
      `phones: ${ms(largest.median)} ms at ${label(kind, largest.size)}, goal under ${GOAL_MS} ms`,
    );
    failed = true;
  }
}
process.exitCode = failed ? 1 : 0;
