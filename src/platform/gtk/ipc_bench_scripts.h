#pragma once
// The page scripts of the bridge benchmark (--bench-ipc), shared by the shell and
// the bare WebKitGTK baseline so both time exactly the same work. Each runs as an
// async function body with `rounds` bound.

namespace quillo::platform::gtk_bench {

constexpr int kWarmupRounds = 200;

// Waits for the page to load and come to rest (its document unchanged for half a
// second), then warms the path up. The shell's page starts as a new user's would:
// the splash animates behind the first-run consent until it is answered, and with no
// server reachable the gate asks whether to retry; the script agrees to the consent
// and declines the retry, as a user would, so the page settles on the sign-in view.
// The baseline's page, whose handler answers every command alike, stops at its first
// command. Timed at rest, the two compare the bridges rather than what their pages
// are busy with.
constexpr const char* kWarmupScript = R"js(
const deadline = Date.now() + 20000;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
while (document.readyState !== 'complete') {
  if (Date.now() > deadline) throw new Error('the page did not load within 20 s');
  await pause(5);
}
let changed = Date.now();
const observer = new MutationObserver(() => { changed = Date.now(); });
observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
try {
  while (Date.now() - changed < 500) {
    if (Date.now() > deadline) throw new Error('the page did not come to rest within 20 s');
    document.querySelector('[data-testid="privacy-consent-agree"]')?.click();
    document.querySelector('[data-testid="root-confirm"] .danger-confirm-cancel')?.click();
    await pause(50);
  }
} finally {
  observer.disconnect();
}
for (let i = 0; i < rounds; ++i) await window.__QUILLO_IPC__.post(JSON.stringify({cmd: 'plugin:app|version', args: {}}));
return rounds;
)js";

constexpr const char* kTimedScript = R"js(
const ipc = window.__QUILLO_IPC__;
let last = '';
for (let i = 0; i < rounds; ++i) last = await ipc.post(JSON.stringify({cmd: 'plugin:app|version', args: {}}));
if (JSON.parse(last).ok !== true) throw new Error('unexpected answer ' + last);
return rounds;
)js";

}  // namespace quillo::platform::gtk_bench
