/*
 * Writes one JSON line for each result of a batch, and refuses beforehand a report path that would
 * overwrite the batch's own files. checkReportPath has to run before a BatchReport is constructed,
 * because the constructor already publishes the new file onto the target. After that add appends
 * lines under the mutex and finish commits the file. An empty path leaves file_ null, which turns
 * add and finish into no-ops.
 */
#include "apps/rgbcurves/batch/BatchReport.h"

#include "apps/rgbcurves/batch/FileNameJson.h"

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace rgbcurves {
namespace {

namespace fs = std::filesystem;

// Puts the option's name before the message, so that the user sees which argument it concerns.
[[noreturn]] void failReport(const std::exception &e) {
  throw std::runtime_error(std::string("--report ") + e.what());
}

// False when path cannot be examined, for example an output that does not exist yet.
bool sameFile(const struct stat &a, const std::string &path) {
  struct stat b {};
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

void checkReportPath(const std::string &report, const std::vector<BatchItem> &items,
                     const std::string &list) {
  if (report.empty())
    return;
  try {
    checkOutputPath("", report);
  } catch (const std::runtime_error &e) {
    failReport(e);
  }
  // The same file by its device and inode (hard and symbolic links), or by name for an output
  // not made yet.
  struct stat existing {};
  const bool exists = ::stat(report.c_str(), &existing) == 0;
  std::error_code error;
  // Resolves links in the part of the path that exists and normalises the rest, so "out/../r.json"
  // and "r.json" compare equal even before either file is made.
  const fs::path canonical = fs::weakly_canonical(report, error);
  auto is = [&](const std::string &path) {
    return (exists && sameFile(existing, path)) || fs::weakly_canonical(path, error) == canonical;
  };
  const auto refuse = [&](const char *what) {
    throw std::runtime_error("--report " + report + ": is " + what +
                             " of the batch; write the report to another file");
  };
  // "-" stands for standard input, which has no path to compare.
  if (!list.empty() && list != "-" && is(list))
    refuse("the list of inputs");
  for (const auto &item : items) {
    if (is(item.input))
      refuse("an input");
    if (is(item.output))
      refuse("an output");
  }
}

BatchReport::BatchReport(const std::string &path) {
  if (path.empty())
    return;
  try {
    file_ = std::make_unique<OutputFile>(path);
    file_->publish();
  } catch (const std::runtime_error &e) {
    failReport(e);
  }
}

void BatchReport::add(const ItemResult &result) {
  if (!file_)
    return;
  nlohmann::ordered_json record;
  putFileName(record, "input", result.input);
  putFileName(record, "output", result.output);
  record["status"] = result.status;
  record["seconds"] = result.seconds;
  record["frames"] = result.frames;
  // The key is present in each record, null when there was no error, so readers need not test for
  // it.
  record["error"] =
      result.error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(result.error);
  // Names are put as FileNameJson says; an error message naming a file that is not UTF-8 is
  // written with the replacement character.
  const std::string line =
      record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // The line is built before the lock is taken; the lock covers just the write, so that lines from
  // several threads do not mix.
  std::lock_guard lock(mutex_);
  try {
    file_->write(line.data(), line.size());
  } catch (const std::runtime_error &e) {
    failReport(e);
  }
}

void BatchReport::finish() {
  if (!file_)
    return;
  std::lock_guard lock(mutex_);
  try {
    file_->commit();
  } catch (const std::runtime_error &e) {
    failReport(e);
  }
}

} // namespace rgbcurves
