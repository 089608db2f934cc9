// What each fuzz target defines besides libFuzzer's entry points, and the helpers targets
// share. A target aborts on anything its code under test must never do; a refusal by the
// code's own error path is an ordinary outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace fuzz {

extern const char *const kTargetName;
// A line's end for the driver's report: what the target counted (", 12345 renders").
std::string summary();

// Stops the process as a finding, saying what was wrong.
[[noreturn]] inline void finding(const char *what, const std::string &detail = "") {
  std::fprintf(stderr, "fuzz finding: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

// Reads the input as a stream of choices; past its end every read gives 0, so any input,
// the empty one included, is a whole case.
class Choices {
public:
  Choices(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return used_ < size_ ? data_[used_++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= uint32_t(byte()) << (8 * i);
    return v;
  }
  uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }
  double float64() {
    const uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // An integer from lo to hi, both included.
  int64_t between(int64_t lo, int64_t hi) {
    const uint64_t span = uint64_t(hi - lo) + 1;
    return lo + int64_t(span == 0 ? u64() : u32() % span);
  }
  std::string rest() {
    std::string text(reinterpret_cast<const char *>(data_) + used_, size_ - used_);
    used_ = size_;
    return text;
  }

private:
  const uint8_t *data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

} // namespace fuzz
