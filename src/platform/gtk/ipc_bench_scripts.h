#pragma once
// The page scripts of the bridge benchmark (--bench-ipc), shared by the shell and
// the bare WebKitGTK baseline so both time exactly the same work. Each runs as an
// async function body with `rounds` bound.

namespace quillo::platform::gtk_bench {

constexpr int kWarmupRounds = 200;

// Waits for the page to load, then warms the path up.
constexpr const char* kWarmupScript = R"js(
const deadline = Date.now() + 20000;
while (document.readyState !== 'complete') {
  if (Date.now() > deadline) throw new Error('the page did not load within 20 s');
  await new Promise((resolve) => setTimeout(resolve, 5));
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
