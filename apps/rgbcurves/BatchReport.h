// The JSON Lines report of a batch: one record per input, written and flushed as each input
// ends, so that a batch stopped midway leaves the records of what it finished.
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

namespace rgbcurves {

struct ItemResult {
  std::string input;
  std::string output;
  std::string status; // "done", "skipped" or "failed"
  double seconds = 0;
  int64_t frames = 0;
  std::string error; // empty unless failed
};

class BatchReport {
public:
  explicit BatchReport(const std::string &path); // empty: no report; throws if not writable
  void add(const ItemResult &result);            // from any thread; throws when a write fails

private:
  std::string path_;
  std::ofstream file_;
  std::mutex mutex_;
};

} // namespace rgbcurves
