// What made a batch output: a small record beside each output (".NAME.rgbcurves.json", see
// sidecarPath for long names) of
// the input's size and modification time, a hash of the look and the output's size and
// modification time, so that a rerun skips what is already complete and nothing else: an
// output replaced since, even by one of the same size, no longer matches its record. One
// record per output, written to a temporary name and renamed, keeps shards that share an
// output folder from ever writing one file.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace rgbcurves {

struct OutputRecord {
  std::string input;
  std::uintmax_t inputSize = 0;
  std::int64_t inputModified = 0; // nanoseconds since the epoch
  std::string lookHash;
  std::uintmax_t outputSize = 0;
  std::int64_t outputModified = 0; // nanoseconds since the epoch
  bool operator==(const OutputRecord &) const = default;
};

// Where the record of output is kept.
std::string recordPath(const std::string &output);

// A hidden file beside output that belongs to it: ".NAME" + suffix, or, where that name (or a
// temporary one 7 bytes longer) would pass the folder's longest name, ".SHA" + suffix with the
// SHA-256 of NAME, so that outputs of any name that render takes can be batched.
std::string sidecarPath(const std::string &output, const std::string &suffix);

// The record that output would have if it were made from input with the look of lookHash
// now; the output's size and time are left 0. Throws when the input cannot be examined.
OutputRecord describeInput(const std::string &input, const std::string &lookHash);

// True when output exists with the size and modification time its record gives and the
// record equals want (all but the output's size and time): the output was made from this
// very input with this look.
bool isComplete(const std::string &output, const OutputRecord &want);

// Removes the record of output before it is replaced, so that a run stopped between the
// replacement and the new record can never pass the new output off as the old one.
void forgetRecord(const std::string &output);

// Writes the record of a finished output, the output's size and time filled in. Throws on
// failure.
void writeRecord(const std::string &output, OutputRecord record);

// Removes what a batch killed outright left of output's record: its temporary files last
// changed before. Call with output locked, as every record is written.
void removeAbandonedRecordFiles(const std::string &output,
                                std::chrono::system_clock::time_point before);

// SHA-256 of text, in hexadecimal.
std::string sha256Hex(const std::string &text);

} // namespace rgbcurves
