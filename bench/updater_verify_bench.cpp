// Minisign verification of a 200 MB update package (prehashed "ED" and legacy
// "Ed"), against libsodium's BLAKE2b-512 over the same bytes measured in the
// same run: the hash is the least that any check of the package must do.
// Prints medians and ratios. --runs N (default 7), --megabytes N (default 200).
#include <sodium.h>

#include <functional>
#include <map>
#include <string>

#include "bench_support.h"
#include "common/base64.h"
#include "desktop_updater/minisign.h"

using namespace quillo;

namespace {

// Makes a random package in memory, signs it with a throwaway key in both formats, and times the
// verifier on each signature beside a plain hash. sodium_init has to come first, then the package
// is filled and signed, and only then measured. The subjects are callables that refer to the
// package in main, so it must not change once signed. Samples are filed under the subject's name,
// and the same names pick the rows of the summary.
std::string bytes_of(const unsigned char* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Each field is base64 over a whole text file whose key or signature line is itself base64, so the
// data is encoded twice.
struct Signed {
  std::string pubkey_base64;
  std::string prehashed_base64;
  std::string legacy_base64;
};

// A key pair and both kinds of signature, in the files' own text format.
Signed sign(const std::string& package) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], key_id[8];
  crypto_sign_keypair(pk, sk);
  // One random id goes into the public key and both signatures, marking them as belonging
  // together.
  randombytes_buf(key_id, sizeof key_id);
  const std::string id = bytes_of(key_id, sizeof key_id);
  // The encoded payload is 2 + 8 + 32 = 42 bytes, which gives 56 base64 characters.
  const std::string public_file =
      "untrusted comment: minisign public key\n" + base64_encode("Ed" + id + bytes_of(pk, sizeof pk)) + "\n";
  // Builds the four lines of a signature file: a comment, the signature, the trusted comment and
  // the global signature.
  const auto signature_file = [&](bool prehashed) {
    unsigned char hash[64], signature[64], global[64];
    const auto* data = reinterpret_cast<const unsigned char*>(package.data());
    if (prehashed) {
      // Without a key and with 64 bytes of output this is BLAKE2b-512. The signature then covers
      // the digest instead of the package.
      crypto_generichash(hash, sizeof hash, data, package.size(), nullptr, 0);
      crypto_sign_detached(signature, nullptr, hash, sizeof hash, sk);
    } else {
      // Here Ed25519 signs the package itself, so checking it means running SHA-512 over every
      // byte.
      crypto_sign_detached(signature, nullptr, data, package.size(), sk);
    }
    // Carries the same version string that main hands to the verifier.
    const std::string trusted = "timestamp:0\tfile:bench.exe\tversion:1.5.0";
    // The global signature covers the 64 raw signature bytes followed by the comment text without
    // its label, which ties the comment to this signature.
    const std::string covered = bytes_of(signature, sizeof signature) + trusted;
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), sk);
    return "untrusted comment: signature\n" + base64_encode((prehashed ? "ED" : "Ed") + id + bytes_of(signature, 64)) +
           "\ntrusted comment: " + trusted + "\n" + base64_encode(bytes_of(global, 64)) + "\n";
  };
  return {base64_encode(public_file), base64_encode(signature_file(true)), base64_encode(signature_file(false))};
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init returns 1 when already initialised, so only a negative result is a failure.
  if (sodium_init() < 0) bench::die("libsodium failed to start");
  const int runs = bench::int_option(argc, argv, "--runs", 7);
  const int megabytes = bench::int_option(argc, argv, "--megabytes", 200);
  // The cast comes before the shift because an int would overflow from 2048 megabytes up. The
  // default of 200 gives 209,715,200 bytes.
  std::string package(static_cast<std::size_t>(megabytes) << 20, '\0');
  randombytes_buf(package.data(), package.size());
  package[0] = 'M', package[1] = 'Z';
  // Signing follows the last change to the package, since both signatures must cover its final
  // bytes.
  const Signed keys = sign(package);

  using Measure = std::function<void()>;
  // Returns a callable that keeps its own copy of the signature, as the parameter is only a
  // reference. A failed check ends the bench, so only successful checks are timed.
  const auto verify = [&](const std::string& signature) {
    return [&, signature] {
      if (auto ok = desktop_updater::verify_update_signature(package, signature, keys.pubkey_base64, "1.5.0", false);
          !ok)
        bench::die("verification failed: " + ok.error());
    };
  };
  const std::vector<std::pair<std::string, Measure>> subjects = {
      {"blake2b",
       [&] {
         unsigned char hash[64];
         crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                            nullptr, 0);
       }},
      {"verify ED", verify(keys.prehashed_base64)},
      {"verify Ed", verify(keys.legacy_base64)},
  };
  std::map<std::string, std::vector<double>> samples;
  for (const auto& [name, measure] : subjects) measure();  // warm-up
  for (int run = 0; run < runs; ++run)
    for (std::size_t k = 0; k < subjects.size(); ++k) {  // rotate who goes first
      // With three subjects, run 1 goes verify ED, verify Ed, blake2b.
      const auto& [name, measure] = subjects[(static_cast<std::size_t>(run) + k) % subjects.size()];
      const auto start = bench::Clock::now();
      measure();
      samples[name].push_back(bench::ms_since(start));
    }

  const double baseline = bench::stats_of(samples["blake2b"]).median;
  std::printf("updater signature check of a %d MB package, %d runs each (median, p90)\n", megabytes, runs);
  for (const auto& [name, measure] : subjects) {
    // Throughput divides by seconds: 200 MB in 400 ms prints as 500 MB/s.
    const auto s = bench::stats_of(samples[name]);
    std::printf("  %-10s %8.1f ms  %8.1f ms  %7.1f MB/s  ratio %.2f\n", name.c_str(), s.median, s.p90,
                megabytes / (s.median / 1000), s.median / baseline);
  }
  // Index 8 is the last letter of the name, the only one that differs. Both names must match the
  // subjects above, since looking up an unknown one would add an empty sample list.
  for (const char* name : {"verify ED", "verify Ed"})
    bench::summary(std::string("minisign ") + (name[8] == 'D' ? "prehashed" : "legacy") + " verify, " +
                       std::to_string(megabytes) + " MB (ms)",
                   bench::format("%.1f", bench::stats_of(samples[name]).median), bench::format("%.1f", baseline),
                   bench::stats_of(samples[name]).median / baseline);
  return 0;
}
