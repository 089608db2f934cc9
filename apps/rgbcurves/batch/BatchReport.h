// The JSON Lines report of a batch: one record per input, written as each input ends. The
// report is an output like the others: refused where render would refuse it, and written
// under a temporary name that is renamed onto the target before the first input ends, so that
// an earlier file of that name is replaced whole, never cut short, and a batch stopped midway
// leaves the records of what it finished.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/rgbcurves/batch/BatchInputs.h"
#include "apps/rgbcurves/output/OutputFile.h"

namespace rgbcurves {

struct ItemResult {
  std::string input;
  std::string output;
  std::string status; // "done", "skipped" or "failed"
  double seconds = 0;
  int64_t frames = 0;
  std::string error; // empty unless failed
};

// Refuses a report that would replace what render refuses to replace (a read-only file, a
// directory or another file that is not a regular one) or a file of the batch itself: an
// input, an output or the list of inputs, by any name (links count).
void checkReportPath(const std::string &report, const std::vector<BatchItem> &items,
                     const std::string &list);

class BatchReport {
public:
  explicit BatchReport(const std::string &path); // empty: no report; throws if not writable
  void add(const ItemResult &result);            // from any thread; throws when a write fails
  void finish();                                 // flushed to disk and closed; throws on failure

private:
  std::unique_ptr<OutputFile> file_;
  std::mutex mutex_;
};

} // namespace rgbcurves
