// Link preview page analysis on a 200 KiB real-looking page: the whole record
// (patterns compiled anew, up to eight searches, cleaning, icon resolution), for a
// page whose head carries every tag and for one that carries only a title (every
// search then runs to the end). Baselines in the same run over the same bytes: one
// search of one precompiled RE2 pattern that never matches, and a memchr scan.
#include <re2/re2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/url.h"
#include "link_preview/page_preview.h"

using namespace quillo;

namespace {

// Builds two pages of equal length in memory, then times four operations over them in one process,
// so that the parser's cost reads as a multiple of one regex search. main runs each operation once
// uncounted, then collects one sample of each per run through the once lambda. The index into the
// measured array doubles as the case number in the switch, so the two must keep the same order.
// The report divides every median by that of entry 2.
constexpr std::size_t kPageBytes = 204'800;

// Appends whole cards until the text holds at least the requested number of bytes, so it can
// overshoot by part of a card. The body tag stays open, and make_page cuts the excess.
std::string body_filler(std::size_t bytes) {
  std::string body =
      "<body><div id=\"app\"><header class=\"nav\"><a href=\"/\">首页</a><a href=\"/hall\">大厅</a></header>";
  body += "<script>window.__STATE__=" + std::string(30'000, 'j') + ";</script>";
  for (int card = 0; body.size() < bytes; ++card) {
    body +=
        "<article class=\"card\" data-id=\"" + std::to_string(card) +
        "\"><svg class=\"icon\" viewBox=\"0 0 24 24\"><title>星标</title><path d=\"M12 2l3 7h7l-5.5 4 2 7-6.5-4.5L5.5 "
        "20l2-7L2 9h7z\"/></svg><img src=\"/avatars/" +
        std::to_string(card) +
        ".webp\" alt=\"\" loading=\"lazy\"><h3>资深陪玩 · 段位王者</h3><p "
        "class=\"intro\">每晚八点准时在线，擅长打野与辅助，"
        "语音清晰，耐心教学 &amp; 陪练。</p><span class=\"price\">¥ 28/局</span><a class=\"book\" href=\"/book?id=" +
        std::to_string(card) + "&amp;from=list\">预约</a></article>\n";
  }
  return body;
}

// Both variants share the preload links, title and stylesheet; the flag adds only the two og tags
// and the icon link. The filler takes up whatever the head leaves, so a shorter head does not make
// a shorter page.
std::string make_page(bool full_head) {
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  for (int i = 0; i < 12; ++i)
    head += "<link rel=\"preload\" as=\"script\" href=\"/assets/chunk-" + std::to_string(i) + ".js\">\n";
  head += "<title>奎洛 - 找人陪玩</title>\n";
  if (full_head) {
    head +=
        "<meta property=\"og:title\" content=\"奎洛 &amp; 朋友们\">\n"
        "<meta property=\"og:description\" content=\"预约陪玩，\n  每晚在线\">\n"
        "<link rel=\"icon\" type=\"image/png\" href=\"/static/favicon-32.png?v=3\">\n";
  }
  head += "<link rel=\"stylesheet\" href=\"/assets/app.css\">\n</head>\n";
  // The subtraction is unsigned, so the head must stay shorter than kPageBytes.
  std::string page = head + body_filler(kPageBytes - head.size());
  // The filler is never too short, so this only cuts and never pads with zero bytes. The cut falls
  // at a byte count and may land inside a tag or a multi-byte character.
  page.resize(kPageBytes);
  return page;
}

// One row of the report: the printed label and its times in milliseconds, one per run.
struct Measured {
  const char* name;
  std::vector<double> samples;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::int_option(argc, argv, "--samples", 201);
  const url::Url page_url = url::parse_url("https://quillo.example/hall/list").value();
  const std::string full = make_page(true);
  const std::string title_only = make_page(false);
  const RE2 never(R"re(<link[^>]+rel=["']never-present["'][^>]+href=["']([^"']+)["'])re");

  std::size_t sink = 0;  // keeps every result in use
  Measured measured[] = {{"record, full head", {}},
                         {"record, title only", {}},
                         {"baseline: one RE2 search", {}},
                         {"baseline: memchr scan", {}}};
  // Runs one operation and returns its time in milliseconds. The temporary record dies at the end
  // of its statement, so the time includes building and freeing it.
  const auto once = [&](int which) {
    const auto start = bench::Clock::now();
    switch (which) {
      case 0:
        sink += link_preview::preview_meta_from_page(full, page_url, page_url.href()).title.size();
        break;
      case 1:
        sink += link_preview::preview_meta_from_page(title_only, page_url, page_url.href()).title.size();
        break;
      case 2:
        // No output arguments are passed, so this baseline asks only whether there is a match and
        // extracts no captures.
        sink += RE2::PartialMatch(full, never) ? 1 : 0;
        break;
      default:
        // Counts the '<' bytes. Each search starts one byte past the last hit, and its length
        // shrinks to the bytes left; at the end that length is 0, memchr returns null and the loop
        // stops.
        for (const char* at = full.data();
             (at = static_cast<const char*>(std::memchr(at, '<', full.data() + full.size() - at))); ++at)
          ++sink;
    }
    return bench::ms_since(start);
  };
  for (int which = 0; which < 4; ++which) once(which);  // warm caches, uncounted
  for (int run = 0; run < runs; ++run)
    for (int k = 0; k < 4; ++k) {
      // Run 0 goes 0, 1, 2, 3 and run 1 goes 1, 2, 3, 0, so every operation still gets exactly one
      // sample per run.
      const int which = (run + k) % 4;  // rotate the order so none always runs first
      measured[which].samples.push_back(once(which));
    }

  // Built once more outside the timing, to print which values the analysis found.
  const auto full_record = link_preview::preview_meta_from_page(full, page_url, page_url.href());
  std::printf("link preview bench: %zu-byte page, median of %d runs each\n", full.size(), runs);
  std::printf("record: title \"%s\", description \"%s\", icon %s\n", full_record.title.c_str(),
              full_record.description.c_str(), full_record.icon_url.c_str());
  const double baseline = bench::stats_of(measured[2].samples).median;
  std::printf("%-28s %10s %10s %10s\n", "what", "median ms", "p90 ms", "ratio");
  for (const auto& m : measured) {
    const auto s = bench::stats_of(m.samples);
    std::printf("%-28s %10.3f %10.3f %10.2f\n", m.name, s.median, s.p90, s.median / baseline);
  }
  std::printf("(ratio: median / median of one RE2 search)\n");
  // Only the two record rows go to the summary; the other two are baselines.
  for (int which = 0; which < 2; ++which) {
    const double median = bench::stats_of(measured[which].samples).median;
    bench::summary(std::string("link preview ") + measured[which].name + " (ms)", bench::format("%.3f", median),
                   bench::format("%.3f", baseline), median / baseline);
  }
  // Reading sink here makes the summed results count, so the compiler cannot drop the work behind
  // them.
  return sink == 0xffffffff ? 1 : 0;
}
