// Which part of a batch this process grades: the I-th of N deterministic parts of the sorted
// input list, from --shard I/N or from the index a scheduler gives each of its tasks.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rgbcurves {

struct Shard {
  std::size_t index = 0; // 0 to count - 1
  std::size_t count = 1;
  bool operator==(const Shard &) const = default;
};

// "I/N" with 0 <= I < N; throws with the text and what is expected otherwise.
Shard parseShard(const std::string &text);

// The shard of this task: --shard I/N when given; else a Slurm job array's task
// (SLURM_ARRAY_TASK_ID, counted from SLURM_ARRAY_TASK_MIN in steps of SLURM_ARRAY_TASK_STEP,
// of SLURM_ARRAY_TASK_COUNT tasks or --shards N); else a Kubernetes Indexed Job's
// JOB_COMPLETION_INDEX of --shards N; else the whole list. environment looks a variable up
// (nullopt when unset). Throws when the index and the count do not make a shard.
Shard resolveShard(const std::string &shardOption, std::size_t shardsOption,
                   const std::function<std::optional<std::string>(const char *)> &environment);

// The positions of a list of size items that shard takes: every count-th item from index,
// so that shards of one list never overlap, cover it together and differ in size by at most
// one whatever order the names cluster in.
std::vector<std::size_t> shardItems(std::size_t size, const Shard &shard);

} // namespace rgbcurves
