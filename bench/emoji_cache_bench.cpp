// Emoji cache on loopback: resolve (hit) latency and cache_emoji_asset
// throughput, against a plain libcurl download + decode + PNG write of the same
// images measured in the same run. Prints medians and ratios.
#include <curl/curl.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "emoji_cache/emoji_commands.h"
#include "emoji_cache/image_codec.h"
#include "emoji_cache/test_images.h"
#include "support/loopback_server.h"

namespace {

namespace fs = std::filesystem;
namespace ec = quillo::emoji_cache;
using Clock = std::chrono::steady_clock;

// Measures an emoji cache against a plain download of the same four images from a local server.
// Each round runs four serial phases over 40 ids (plain, miss, hit, resolve) and then two parallel
// phases over 80 fresh ids. The order matters: the hit and resolve phases reuse the ids that the
// miss phase has just stored. Figures objects gather results across the rounds, and main turns
// them into the table and summary lines at the end.
constexpr int kRounds = 5;
constexpr int kPerRound = 40;  // assets per round and kind
constexpr int kParallel = 8;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Sorts its own copy and needs at least one value. With an even count it averages the middle pair:
// 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The libcurl write callback; `out` is the std::string to fill. Returning anything other than the
// full byte count would make libcurl abort the transfer.
size_t append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The baseline: what any client must do at the least to get a file and a preview.
bool plain_download(const std::string& url, const fs::path& dir, const std::string& name) {
  // A new handle for each call means no connection is reused between downloads, and the parallel
  // threads share no curl state through it.
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // Keeps libcurl from using signals, which is needed because this function also runs on several
  // threads at once.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const bool ok = curl_easy_perform(curl) == CURLE_OK;
  curl_easy_cleanup(curl);
  if (!ok) return false;
  std::ofstream(dir / (name + ".img"), std::ios::binary) << body;
  // A body that can't be decoded still counts as success, just without a preview; a failed PNG
  // encoding does not.
  if (auto picture = ec::decode_image_bytes(body)) {
    auto png = ec::encode_png(*picture);
    if (!png) return false;
    std::ofstream(dir / (name + ".preview.png"), std::ios::binary) << *png;
  }
  return true;
}

// Accumulates over rounds. Only timed fills `samples`; after timed_parallel they stay empty, so
// median must not be called on those figures. Throughput needs at least one finished run, or
// `seconds` is still zero.
struct Figures {
  std::vector<double> samples;  // microseconds per operation
  double seconds = 0;           // wall time of all operations
  int operations = 0;
  void add(double us) { samples.push_back(us); }
  double throughput() const { return operations / seconds; }
};

// Runs `op` with 0 to count - 1, one after another, and ends the program on the first failure.
// Each sample covers just the call, while the wall time also includes the loop's own bookkeeping.
template <class Op>
void timed(Figures& figures, int count, Op op) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    if (!op(i)) {
      std::fprintf(stderr, "operation failed\n");
      std::exit(1);
    }
    figures.add(micros(Clock::now() - t0));
  }
  figures.seconds += std::chrono::duration<double>(Clock::now() - start).count();
  figures.operations += count;
}

// `count` operations spread over kParallel threads; wall time only.
template <class Op>
void timed_parallel(Figures& figures, int count, Op op) {
  // Hands out indices so that each goes to exactly one thread, and a faster thread simply takes
  // more. `op` must therefore be callable from several threads at once.
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kParallel; ++t)
    threads.emplace_back([&] {
      // Each thread stops on its first index past the end, so with 80 operations and 8 threads
      // `next` finishes at 88. A failure doesn't stop the other work.
      for (int i; (i = next++) < count;)
        if (!op(i)) failed = true;
    });
  // The threads use this function's locals by reference, so all must be joined before `failed` is
  // judged or the function returns. Thread start and join are part of the wall time.
  for (auto& thread : threads) thread.join();
  if (failed) {
    std::fprintf(stderr, "operation failed\n");
    std::exit(1);
  }
  figures.seconds += std::chrono::duration<double>(Clock::now() - start).count();
  figures.operations += count;
}

}  // namespace

int main() {
  // Done before any thread exists, as libcurl's global setup should not race with other use of the
  // library.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::string pattern = (fs::temp_directory_path() / "quillo-emoji-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
  // afterwards.
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path base = pattern;

  // Emoji-sized pictures of the four formats the cache previews.
  const std::vector<std::pair<std::string, std::string>> images = {
      {"png", quillo::testing::make_png(128, 128, PNG_COLOR_TYPE_RGB_ALPHA, 8)},
      {"jpg", quillo::testing::make_jpeg(128, 128, false)},
      {"gif", quillo::testing::make_gif(
                  128, 128, {{.width = 128, .height = 128}, {.width = 128, .height = 128, .colour_index = 2}})},
      {"webp", quillo::testing::make_webp(128, 128, true, false)},
  };
  quillo::testing::LoopbackServer server;
  for (const auto& [ext, bytes] : images) server.route("/e/a." + ext, {200, {{"Content-Type", "image/" + ext}}, bytes});
  // Cycles through the four formats: i = 5 gives 5 % 4 = 1, the JPEG. A serial phase of 40 thus
  // fetches each format ten times.
  const auto url = [&](int i) { return server.url("/e/a." + images[i % images.size()].first); };

  const ec::EmojiCacheContext context{"bench", {.base_dir = base / "cache"}};
  const fs::path plain_dir = base / "plain";
  // Created here because std::ofstream doesn't make missing folders.
  fs::create_directories(plain_dir);

  Figures plain, miss, hit, resolve, plain_parallel, miss_parallel;
  // Grows by 40 + 80 = 120 a round, so round 0 uses ids 0 to 39 and 40 to 119, and round 1 starts
  // at 120. No id returns in a later round, which the miss phases depend on.
  int next_id = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int first = next_id;
    next_id += kPerRound;
    timed(plain, kPerRound, [&](int i) { return plain_download(url(i), plain_dir, "p" + std::to_string(first + i)); });
    timed(miss, kPerRound, [&](int i) {
      return ec::cache_emoji_asset(context, {"u", "pack", "a" + std::to_string(first + i), url(i), "h1", std::nullopt})
          .has_value();
    });
    // The request must stay identical to the one in the miss phase, including "h1"; otherwise this
    // phase would no longer time a repeat of it.
    timed(hit, kPerRound, [&](int i) {
      return ec::cache_emoji_asset(context, {"u", "pack", "a" + std::to_string(first + i), url(i), "h1", std::nullopt})
          .has_value();
    });
    // A null answer counts as a failure, so an asset that isn't found ends the run instead of
    // passing as a fast hit.
    timed(resolve, kPerRound, [&](int i) {
      const auto answer = ec::resolve_cached_emoji_asset(context, {"u", "pack", "a" + std::to_string(first + i)});
      return answer && !answer->is_null();
    });

    const int parallel_first = next_id;
    next_id += kPerRound * 2;
    // Takes the same number of operations as the parallel cache phase below, with its own "q"
    // prefix to keep its files apart from the serial "p" ones.
    timed_parallel(plain_parallel, kPerRound * 2,
                   [&](int i) { return plain_download(url(i), plain_dir, "q" + std::to_string(parallel_first + i)); });
    timed_parallel(miss_parallel, kPerRound * 2, [&](int i) {
      return ec::cache_emoji_asset(
                 context, {"u", "burst", "b" + std::to_string(parallel_first + i), url(i), std::nullopt, std::nullopt})
          .has_value();
    });
  }
  server.stop();

  // The divisor for the serial ratios: a median of 300 us against a baseline of 200 us prints
  // 1.500, so above 1 means slower than the plain download.
  const double base_us = median(plain.samples);
  std::printf("emoji cache bench: %d rounds x %d assets (128x128 PNG, JPEG, GIF, WebP) on loopback\n", kRounds,
              kPerRound);
  std::printf("%-46s %12s %10s %14s\n", "operation", "median us", "ratio", "ops/s");
  const auto row = [&](const char* name, const Figures& f) {
    std::printf("%-46s %12.1f %10.3f %14.0f\n", name, median(f.samples), median(f.samples) / base_us, f.throughput());
  };
  row("baseline: curl GET + decode + PNG write", plain);
  row("cache_emoji_asset, miss (download and store)", miss);
  row("cache_emoji_asset, hit (meta matches)", hit);
  row("resolve_cached_emoji_asset, hit", resolve);
  // Parallel runs record no single latencies, hence the dashes.
  std::printf("%-46s %12s %10s %14.0f\n", "baseline, 8 threads", "-", "-", plain_parallel.throughput());
  // Rates are divided the other way round, baseline over cache, so that above 1 still means
  // slower: 4000 against 2000 ops/s gives 2.
  std::printf("%-46s %12s %10.3f %14.0f\n", "cache_emoji_asset miss, 8 threads", "-",
              plain_parallel.throughput() / miss_parallel.throughput(), miss_parallel.throughput());
  std::printf("(ratio: median / baseline median; for 8 threads: baseline ops/s / cache ops/s)\n");
  quillo::bench::summary("emoji cache miss vs curl + decode + PNG (us)",
                         quillo::bench::format("%.1f", median(miss.samples)), quillo::bench::format("%.1f", base_us),
                         median(miss.samples) / base_us);
  // Wall time per operation across all threads: 2000 ops/s becomes 500 us. A single operation may
  // take longer than that, since eight overlap.
  quillo::bench::summary("emoji cache miss, 8 threads (us/op, wall)",
                         quillo::bench::format("%.1f", 1e6 / miss_parallel.throughput()),
                         quillo::bench::format("%.1f", 1e6 / plain_parallel.throughput()),
                         plain_parallel.throughput() / miss_parallel.throughput());

  // With an error code remove_all reports a failure instead of throwing, so a failed cleanup
  // doesn't spoil a finished run.
  std::error_code ignored;
  fs::remove_all(base, ignored);
  return 0;
}
