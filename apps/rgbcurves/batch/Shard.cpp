/*
 * Turns option text or a scheduler's variables into an index and a count, and those into list
 * positions. Numbers are read by parseCount, whose nullopt the callers turn into an error naming
 * the option or variable at fault. resolveShard tries its sources in a fixed order and the first
 * one present decides: a bad value there throws instead of passing on to the next. A shard
 * returned from here has a count of at least 1, which shardItems needs to advance.
 */
#include "apps/rgbcurves/batch/Shard.h"

#include <charconv>
#include <stdexcept>

namespace rgbcurves {
namespace {

// A whole number without sign, spaces or anything after it.
std::optional<std::size_t> parseCount(const std::string &text) {
  std::size_t value = 0;
  const char *end = text.data() + text.size();
  // from_chars skips no spaces and takes no plus sign, nor a minus for an unsigned type; a number
  // too large for size_t sets error. Text left over, as in "4x", shows as stop short of end.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

std::size_t variableValue(const char *name, const std::string &text) {
  const auto value = parseCount(text);
  if (!value)
    throw std::runtime_error(std::string(name) + "=\"" + text + "\": expected a whole number");
  return *value;
}

Shard checkedShard(std::size_t index, std::size_t count, const std::string &source) {
  // With a count of 0, count - 1 would wrap round to a huge number, so the message words that case
  // apart.
  if (count == 0 || index >= count)
    throw std::runtime_error(
        source + " gives shard " + std::to_string(index) + " of " + std::to_string(count) +
        ": expected an index from 0 to " +
        (count == 0 ? std::string("N - 1 of N >= 1") : std::to_string(count - 1)));
  return {index, count};
}

} // namespace

Shard parseShard(const std::string &text) {
  // Splits at the first slash: "1/2/3" leaves "2/3" as the count, which parseCount refuses.
  const auto slash = text.find('/');
  const auto index = slash == std::string::npos ? std::nullopt : parseCount(text.substr(0, slash));
  const auto count = slash == std::string::npos ? std::nullopt : parseCount(text.substr(slash + 1));
  if (!index || !count || *count == 0 || *index >= *count)
    throw std::runtime_error("--shard " + text +
                             ": expected I/N with N at least 1 and I from 0 to N - 1, such "
                             "as 0/4");
  return {*index, *count};
}

Shard resolveShard(const std::string &shardOption, std::size_t shardsOption,
                   const std::function<std::optional<std::string>(const char *)> &environment) {
  if (!shardOption.empty()) {
    if (shardsOption != 0)
      throw std::runtime_error("--shard I/N already gives the count: leave out --shards");
    return parseShard(shardOption);
  }
  if (const auto id = environment("SLURM_ARRAY_TASK_ID")) {
    const std::size_t task = variableValue("SLURM_ARRAY_TASK_ID", *id);
    const auto min = environment("SLURM_ARRAY_TASK_MIN");
    const auto step = environment("SLURM_ARRAY_TASK_STEP");
    const std::size_t first = min ? variableValue("SLURM_ARRAY_TASK_MIN", *min) : 0;
    const std::size_t stride = step ? variableValue("SLURM_ARRAY_TASK_STEP", *step) : 1;
    // The order matters: task - first is unsigned and would wrap below first, and a stride of 0
    // must not reach the remainder. With tasks 1, 3, 5 (first 1, stride 2), task 5 becomes index 2
    // and task 4 is refused.
    if (task < first || stride == 0 || (task - first) % stride != 0)
      throw std::runtime_error("SLURM_ARRAY_TASK_ID=" + *id +
                               " is not on the array's range: submit a contiguous array such "
                               "as --array=0-3");
    // A count given as --shards wins; SLURM_ARRAY_TASK_COUNT is then not even read.
    std::size_t count = shardsOption;
    if (count == 0) {
      const auto total = environment("SLURM_ARRAY_TASK_COUNT");
      if (!total)
        throw std::runtime_error("SLURM_ARRAY_TASK_ID is set without SLURM_ARRAY_TASK_COUNT: "
                                 "give the array's size as --shards N");
      count = variableValue("SLURM_ARRAY_TASK_COUNT", *total);
    }
    return checkedShard((task - first) / stride, count, "SLURM_ARRAY_TASK_ID=" + *id);
  }
  if (const auto completion = environment("JOB_COMPLETION_INDEX")) {
    if (shardsOption == 0)
      throw std::runtime_error("JOB_COMPLETION_INDEX is set: give the job's completions as "
                               "--shards N");
    return checkedShard(variableValue("JOB_COMPLETION_INDEX", *completion), shardsOption,
                        "JOB_COMPLETION_INDEX=" + *completion);
  }
  if (shardsOption != 0)
    throw std::runtime_error("--shards N needs the index of this task, from "
                             "SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX; or give --shard I/N");
  return {};
}

std::vector<std::size_t> shardItems(std::size_t size, const Shard &shard) {
  std::vector<std::size_t> items;
  // Of 10 items, shard 1 of 4 takes 1, 5 and 9. An index at or past size gives an empty list, not
  // an error.
  for (std::size_t i = shard.index; i < size; i += shard.count)
    items.push_back(i);
  return items;
}

} // namespace rgbcurves
