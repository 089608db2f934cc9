/*
 * Appends one JSON object per finished item to a report that is truncated on opening; with an
 * empty path nothing is opened and add returns at once.
 */
#include "apps/rgbcurves/BatchReport.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace rgbcurves {

BatchReport::BatchReport(const std::string &path) : path_(path) {
  if (path.empty())
    return;
  file_.open(path, std::ios::out | std::ios::trunc);
  if (!file_)
    throw std::runtime_error("--report " + path + ": cannot be written");
}

void BatchReport::add(const ItemResult &result) {
  if (path_.empty())
    return;
  nlohmann::ordered_json record = {{"input", result.input},
                                   {"output", result.output},
                                   {"status", result.status},
                                   {"seconds", result.seconds},
                                   {"frames", result.frames}};
  // An empty error text becomes a JSON null, so the key is present in each record.
  record["error"] =
      result.error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(result.error);
  // Names that are not UTF-8 are written with the replacement character, not refused.
  const std::string line =
      record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // The record is built before the lock is taken, so threads wait for each other only during the
  // write and flush, and their lines cannot interleave.
  std::lock_guard lock(mutex_);
  file_ << line << '\n' << std::flush;
  if (!file_)
    throw std::runtime_error("--report " + path_ + ": cannot be written");
}

} // namespace rgbcurves
