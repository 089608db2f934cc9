/*
 * Limits how much memory jobs claim at one time, and works out that limit from the machine or from
 * text such as "8G". take blocks until a claim fits and returns a Share, whose destructor or
 * reassignment gives the bytes back and wakes the waiters. A Share points to its budget, so the
 * budget must outlive it.
 */
#include "apps/rgbcurves/batch/MemoryBudget.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

#include <unistd.h>

namespace rgbcurves {

// The source is left without a budget, so the bytes are given back once and not twice.
MemoryBudget::Share::Share(Share &&other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryBudget::Share &MemoryBudget::Share::operator=(Share &&other) noexcept {
  if (this != &other) {
    // The share held until now is returned first; overwriting it would leave its bytes claimed for
    // good.
    if (budget_)
      budget_->giveBack(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

MemoryBudget::Share::~Share() {
  if (budget_)
    budget_->giveBack(bytes_);
}

MemoryBudget::Share MemoryBudget::take(uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // With 60 of 100 bytes held, a claim of 40 passes and one of 50 waits. A claim larger than the
  // whole budget runs once no share is out, instead of waiting for ever; held_ may then exceed
  // bytes_, so that is tested before the unsigned subtraction can wrap.
  freed_.wait(lock, [&] { return shares_ == 0 || (held_ <= bytes_ && bytes <= bytes_ - held_); });
  held_ += bytes;
  ++shares_;
  return Share(this, bytes);
}

void MemoryBudget::giveBack(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
    --shares_;
  }
  // Waiters want different amounts, so all are woken: a single one might not fit while another
  // would.
  freed_.notify_all();
}

namespace {

// A control group's limit ("max" or a number of bytes), v2 then v1; none: the largest.
uint64_t controlGroupLimit() {
  for (const char *path :
       {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    std::ifstream file(path);
    std::string text;
    uint64_t value = 0;
    if (file >> text) {
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // "max" is no number and fails here, so the search goes on to the next path.
      if (error == std::errc() && end == text.data() + text.size() && value > 0)
        return value;
    }
  }
  return std::numeric_limits<uint64_t>::max();
}

} // namespace

uint64_t defaultMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  uint64_t memory = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize)
                                              : uint64_t(4) << 30; // a guess when not told
  memory = std::min(memory, controlGroupLimit());
  // Dividing first keeps the product within 64 bits.
  return memory / 4 * 3;
}

uint64_t parseByteSize(const std::string &text, const std::string &option) {
  const auto fail = [&]() -> uint64_t {
    throw std::runtime_error(option + " " + text +
                             ": expected a size in bytes such as 512M, 8G or 1073741824");
  };
  uint64_t value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop == text.data())
    return fail();
  std::string unit(stop, end);
  for (char &c : unit)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  // "MB" becomes "M", and "MiB" becomes "MI" and then "M"; a lone "B" stays and means plain bytes.
  if (unit.size() > 1 && unit.back() == 'B')
    unit.pop_back();
  if (unit.size() == 2 && unit[1] == 'I')
    unit.pop_back();
  const std::string units = "KMGT";
  int shift = 0;
  // For "8G", G is at index 2, so shift is 30 and the result 8589934592.
  if (unit.size() == 1 && units.find(unit[0]) != std::string::npos)
    shift = 10 * int(units.find(unit[0]) + 1);
  else if (!unit.empty() && unit != "B")
    return fail();
  // Compared before shifting, since bits pushed out at the top would be lost silently.
  if (value == 0 || value > (std::numeric_limits<uint64_t>::max() >> shift))
    return fail();
  return value << shift;
}

} // namespace rgbcurves
