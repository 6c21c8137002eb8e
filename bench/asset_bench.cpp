// The app origin's asset serving: serve_asset on the compiled-in table for the
// front end's largest file (decompression and content type included), against
// reading the same file's bytes from frontend/dist on disk (page cache warm).
//
//   bench_assets [--samples N] [--dist DIR]
#include <fcntl.h>
#include <sys/stat.h>

#include "bench_support.h"
#include "context/asset_table.h"

using namespace quillo;

namespace {

constexpr int kPerSample = 20;

// The whole file, as a server without a table would read it for each request.
std::string read_from_disk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) bench::die("cannot open " + path);
  struct stat info {};
  ::fstat(fd, &info);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) bench::die("cannot read " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return bytes;
}

// Megabytes per second over kPerSample requests.
template <class Serve>
double rate_of(std::size_t bytes, Serve serve) {
  const auto start = bench::Clock::now();
  for (int i = 0; i < kPerSample; ++i)
    if (serve() != bytes) bench::die("a request gave the wrong length");
  return static_cast<double>(bytes) * kPerSample / 1e6 / (bench::ms_since(start) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = bench::int_option(argc, argv, "--samples", 31);
  const std::string dist = bench::option(argc, argv, "--dist", QUILLO_BENCH_DIST);
  if (dist.empty()) bench::die("pass --dist");

  const auto table = context::EmbeddedAssetTable::compiled_in();
  const context::AssetEntry* largest = nullptr;
  for (const auto& entry : table.entries())
    if (!largest || entry.size > largest->size) largest = &entry;
  if (!largest) bench::die("the asset table is empty");
  const std::string key = largest->key;
  const std::size_t size = largest->size;

  const auto served = [&] { return context::serve_asset(table, key, context::LoopbackSources::Refused)->bytes.size(); };
  const auto read = [&] { return read_from_disk(dist + key).size(); };
  served(), read();  // warm-up, uncounted
  std::vector<double> table_rates, disk_rates;
  for (int i = 0; i < samples; ++i) {
    table_rates.push_back(rate_of(size, served));
    disk_rates.push_back(rate_of(size, read));
  }
  const auto t = bench::stats_of(table_rates), d = bench::stats_of(disk_rates);
  std::printf("asset serving: %s (%zu bytes, %zu compressed), %d samples of %d requests\n", key.c_str(), size,
              largest->compressed_size, samples, kPerSample);
  std::printf("  %-22s median %10.1f MB/s   min %10.1f   max %10.1f\n", "serve_asset (table)", t.median, t.min, t.max);
  std::printf("  %-22s median %10.1f MB/s   min %10.1f   max %10.1f\n", "read from disk", d.median, d.min, d.max);
  std::printf("  ratio table/disk (median rate) %.3f\n", t.median / d.median);
  bench::summary("asset serving, largest file (MB/s)", bench::format("%.1f", t.median), bench::format("%.1f", d.median),
                 t.median / d.median);
  return 0;
}
