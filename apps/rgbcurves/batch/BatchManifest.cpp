/*
 * Decides on a rerun whether an output can be skipped, by comparing a small JSON record kept
 * beside it with what the file system says now. describeInput builds the wanted record from the
 * input, isComplete checks it against the stored one, and writeRecord stores it for a finished
 * output. forgetRecord belongs before the output is replaced and writeRecord after its last
 * change, because the record holds the output's own size and time. No state is shared in memory:
 * the functions meet at the path that recordPath derives from the output's name.
 */
#include "apps/rgbcurves/batch/BatchManifest.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include "apps/rgbcurves/batch/FileNameJson.h"
#include "apps/rgbcurves/output/NewFile.h"
#include "apps/rgbcurves/output/OutputFile.h"

namespace rgbcurves {
namespace {

namespace fs = std::filesystem;

// 1 held no output time, which let an output replaced at the same size pass as complete.
constexpr int kRecordVersion = 2;

std::int64_t nanoseconds(const struct timespec &time) {
  return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::string sidecarPath(const std::string &output, const std::string &suffix) {
  const fs::path path(output);
  const std::string name = path.filename().string();
  // A bare file name has no parent, and pathconf needs a folder to ask about, so the current one
  // stands in; the path returned still has no folder in front.
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  long nameMax = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both for a folder without a limit and on an error such as a folder that does
  // not exist.
  if (nameMax <= 0)
    nameMax = NAME_MAX;
  constexpr std::size_t kTemporary = 7; // ".XXXXXX" of the record's temporary file
  // The leading dot, the name, the suffix and the temporary ending must all fit. With a limit of
  // 255 and the 15 bytes of ".rgbcurves.json", names up to 232 bytes are kept; a longer one
  // becomes 64 hexadecimal digits.
  const bool fits = 1 + name.size() + suffix.size() + kTemporary <= std::size_t(nameMax);
  return (path.parent_path() / ("." + (fits ? name : sha256Hex(name)) + suffix)).string();
}

std::string recordPath(const std::string &output) {
  return sidecarPath(output, ".rgbcurves.json");
}

OutputRecord describeInput(const std::string &input, const std::string &lookHash) {
  struct stat info {};
  if (::stat(input.c_str(), &info) != 0)
    throw std::runtime_error(input + ": " + std::strerror(errno));
  OutputRecord record;
  record.input = input;
  record.inputSize = std::uintmax_t(info.st_size);
  record.inputModified = nanoseconds(info.st_mtim);
  record.lookHash = lookHash;
  return record;
}

bool isComplete(const std::string &output, const OutputRecord &want) {
  struct stat info {};
  if (::stat(output.c_str(), &info) != 0)
    return false;
  std::ifstream file(recordPath(output));
  if (!file)
    return false;
  // Anything unreadable is no record: the output is made again.
  const auto json = nlohmann::json::parse(file, nullptr, false);
  // A failed parse yields a discarded value, which is not an object, so a damaged file ends here
  // too.
  if (!json.is_object() || json.value("version", 0) != kRecordVersion)
    return false;
  try {
    // The input's path may be spelt otherwise from run to run; the output's name already
    // ties it to the same relative name.
    return json.at("input_size").get<std::uintmax_t>() == want.inputSize &&
           json.at("input_modified_ns").get<std::int64_t>() == want.inputModified &&
           json.at("look_sha256").get<std::string>() == want.lookHash &&
           json.at("output_size").get<std::uintmax_t>() == std::uintmax_t(info.st_size) &&
           json.at("output_modified_ns").get<std::int64_t>() == nanoseconds(info.st_mtim);
  } catch (const nlohmann::json::exception &) {
    // A missing key or a value of another type throws above and counts as no match, so the output
    // is rendered again.
    return false;
  }
}

void forgetRecord(const std::string &output) {
  const std::string path = recordPath(output);
  // No record to remove is the normal case for an output made for the first time.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    throw std::runtime_error(path + ": cannot remove the old record: " + std::strerror(errno));
}

void writeRecord(const std::string &output, OutputRecord record) {
  struct stat info {};
  if (::stat(output.c_str(), &info) != 0)
    throw std::runtime_error(output + ": " + std::strerror(errno));
  // Taken from the file as it stands now: any later write to the output changes its time, and
  // isComplete then turns it down.
  record.outputSize = std::uintmax_t(info.st_size);
  record.outputModified = nanoseconds(info.st_mtim);
  nlohmann::ordered_json json = {{"version", kRecordVersion}};
  putFileName(json, "input", record.input);
  json["input_size"] = record.inputSize;
  json["input_modified_ns"] = record.inputModified;
  json["look_sha256"] = record.lookHash;
  json["output_size"] = record.outputSize;
  json["output_modified_ns"] = record.outputModified;
  const std::string text = json.dump() + "\n";
  const std::string target = recordPath(output);

  // Its temporary file named as removeAbandonedRecordFiles looks for it; on disk before it
  // replaces the old record.
  OutputFile file(target, OutputFile::TemporaryName::kTargetAndSuffix);
  file.write(text.data(), text.size());
  file.commit();
}

void removeAbandonedRecordFiles(const std::string &output,
                                std::chrono::system_clock::time_point before) {
  const fs::path record(recordPath(output));
  // The prefix ends in a dot, which the finished record's name does not have after ".json", so
  // only names with a further ending match.
  removeAbandonedFiles(record.parent_path().string(), record.filename().string() + ".", "", before);
}

std::string sha256Hex(const std::string &text) {
  struct AVSHA *sha = av_sha_alloc();
  if (sha == nullptr)
    throw std::bad_alloc();
  av_sha_init(sha, 256);
  av_sha_update(sha, reinterpret_cast<const uint8_t *>(text.data()), text.size());
  uint8_t digest[32];
  av_sha_final(sha, digest);
  av_free(sha);
  std::string hex;
  // Two digits and the terminating NUL that snprintf writes.
  char byte[3];
  for (const uint8_t value : digest) {
    std::snprintf(byte, sizeof byte, "%02x", value);
    hex += byte;
  }
  return hex;
}

} // namespace rgbcurves
