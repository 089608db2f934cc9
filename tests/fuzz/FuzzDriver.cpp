// A seeded stand-in for libFuzzer, for builds whose compiler has none: it runs a target's
// LLVMFuzzerTestOneInput over every file of the corpora given, then over inputs made by
// mutating them, with a fixed seed, until a time or a run count is reached. A crash saves
// the input that caused it (finding-<target>-<hash>) before the process dies, so it can be
// replayed and kept in the corpus.
//
//   fuzz_target [--seconds=S] [--runs=N] [--seed=K] [--max-len=L] [--findings=DIR] CORPUS...
//
// Without --findings a finding goes to findings/ in the build tree the binary belongs to.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "tests/fuzz/FuzzTarget.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

struct Options {
  double seconds = 0; // 0: no time limit
  long runs = -1;     // -1: no run limit
  uint64_t seed = 1;
  std::size_t maxLength = 4096;
  std::string findings; // empty: findings/ beside the binary's folder, inside the build tree
  std::vector<std::string> corpora;
};

// The input being run, for the crash handler: written as it is, with no allocation.
const std::vector<uint8_t> *current = nullptr;
char findingPath[4096];

void saveCurrentInput() {
  if (current == nullptr)
    return;
  const int fd = ::open(findingPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, current->data(), current->size());
    ::close(fd);
    const char note[] = "\nfuzz: finding: the input that caused it is saved as ";
    if (written >= 0 && ::write(STDERR_FILENO, note, sizeof note - 1) > 0) {
      [[maybe_unused]] const auto ignored =
          ::write(STDERR_FILENO, findingPath, std::strlen(findingPath));
      [[maybe_unused]] const auto newline = ::write(STDERR_FILENO, "\n", 1);
    }
  }
  current = nullptr;
}

extern "C" void onFatalSignal(int signal) {
  saveCurrentInput();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

uint64_t hashOf(const std::vector<uint8_t> &bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes)
    h = (h ^ b) * 1099511628211ull;
  return h;
}

void setFindingPath(const Options &options, const std::vector<uint8_t> &input) {
  std::snprintf(findingPath, sizeof findingPath, "%s/finding-%s-%016llx", options.findings.c_str(),
                fuzz::kTargetName, static_cast<unsigned long long>(hashOf(input)));
}

class Random {
public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() { // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(next() % n); }

private:
  uint64_t state_;
};

// One of the usual small mutations: flip a bit, set a byte to an interesting value, insert
// or erase a run, copy a run from another input, append random bytes.
void mutate(std::vector<uint8_t> &bytes, const std::vector<std::vector<uint8_t>> &corpus,
            Random &random, std::size_t maxLength) {
  static const uint8_t kInteresting[] = {0,   1,   0x7F, 0x80, 0xFF, '0', '9', '[',
                                         '{', '"', ',',  '.',  'e',  '-', ':', '='};
  const int rounds = 1 + int(random.below(4));
  for (int r = 0; r < rounds; ++r) {
    const std::size_t at = random.below(bytes.size() + 1);
    switch (random.below(6)) {
    case 0:
      if (!bytes.empty())
        bytes[random.below(bytes.size())] ^= uint8_t(1u << random.below(8));
      break;
    case 1:
      if (!bytes.empty())
        bytes[random.below(bytes.size())] = kInteresting[random.below(sizeof kInteresting)];
      break;
    case 2: {
      const std::size_t n = 1 + random.below(16);
      for (std::size_t i = 0; i < n; ++i)
        bytes.insert(bytes.begin() + std::ptrdiff_t(at), uint8_t(random.next()));
      break;
    }
    case 3:
      if (!bytes.empty()) {
        const std::size_t n =
            std::min(bytes.size() - std::min(at, bytes.size()), 1 + random.below(16));
        bytes.erase(bytes.begin() + std::ptrdiff_t(std::min(at, bytes.size())),
                    bytes.begin() + std::ptrdiff_t(std::min(at, bytes.size()) + n));
      }
      break;
    case 4:
      if (!corpus.empty()) {
        const auto &other = corpus[random.below(corpus.size())];
        if (!other.empty()) {
          const std::size_t from = random.below(other.size());
          const std::size_t n = std::min(other.size() - from, 1 + random.below(64));
          bytes.insert(bytes.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(from),
                       other.begin() + std::ptrdiff_t(from + n));
        }
      }
      break;
    default: {
      const std::size_t n = 1 + random.below(64);
      for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(uint8_t(random.next()));
      break;
    }
    }
  }
  if (bytes.size() > maxLength)
    bytes.resize(maxLength);
}

std::vector<uint8_t> readBytes(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

double secondsSince(const timespec &start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec - start.tv_sec) + 1e-9 * double(now.tv_nsec - start.tv_nsec);
}

Options parse(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char *name) -> const char * {
      const std::size_t n = std::strlen(name);
      return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
    };
    if (const char *v = value("--seconds="))
      options.seconds = std::atof(v);
    else if (const char *v = value("--runs="))
      options.runs = std::atol(v);
    else if (const char *v = value("--seed="))
      options.seed = std::strtoull(v, nullptr, 10);
    else if (const char *v = value("--max-len="))
      options.maxLength = std::size_t(std::atol(v));
    else if (const char *v = value("--findings="))
      options.findings = v;
    else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "fuzz: unknown option %s\n", arg.c_str());
      std::exit(2);
    } else
      options.corpora.push_back(arg);
  }
  return options;
}

} // namespace

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  std::error_code ignored;
  // A replay by hand from the source tree must not leave findings among the sources.
  if (options.findings.empty())
    options.findings =
        (std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().parent_path() /
         "findings")
            .string();
  std::filesystem::create_directories(options.findings, ignored);
  for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
    std::signal(signal, onFatalSignal);
  if (__sanitizer_set_death_callback != nullptr)
    __sanitizer_set_death_callback(saveCurrentInput);
  LLVMFuzzerInitialize(&argc, &argv);

  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  std::vector<std::vector<uint8_t>> corpus;
  for (const auto &place : options.corpora) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(place)) {
      for (const auto &entry : std::filesystem::directory_iterator(place))
        if (entry.is_regular_file())
          files.push_back(entry.path());
    } else {
      files.push_back(place);
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files)
      corpus.push_back(readBytes(file));
  }

  long runs = 0;
  auto run = [&](const std::vector<uint8_t> &input) {
    setFindingPath(options, input);
    current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current = nullptr;
    ++runs;
  };
  for (const auto &input : corpus)
    run(input);
  const long replayed = runs;

  Random random(options.seed);
  std::vector<uint8_t> input;
  while ((options.runs < 0 || runs < options.runs) &&
         (options.seconds <= 0 || secondsSince(start) < options.seconds) &&
         (options.runs >= 0 || options.seconds > 0)) {
    if (!corpus.empty() && random.below(8) != 0)
      input = corpus[random.below(corpus.size())];
    else
      input.assign(random.below(256), 0);
    for (auto &b : input)
      if (random.below(16) == 0)
        b = uint8_t(random.next());
    mutate(input, corpus, random, options.maxLength);
    run(input);
  }
  std::printf("fuzz %s: %ld inputs (%ld from the corpus) in %.1f s, seed %llu, 0 findings%s\n",
              fuzz::kTargetName, runs, replayed, secondsSince(start),
              static_cast<unsigned long long>(options.seed), fuzz::summary().c_str());
  return 0;
}
