// Shards of a batch: every split of every list size covers the list once, in parts that
// differ by one item at most; the index comes from the option or the scheduler's environment.
#include <gtest/gtest.h>

#include <map>

#include "apps/rgbcurves/batch/Shard.h"

namespace {

using rgbcurves::Shard;

// Runs each size against each count, including counts above the size, where some parts must be
// empty: 2 items in 5 parts can only be even as two parts of one item and three of none.
TEST(ShardItems, PartsCoverTheListOnceAndAreEven) {
  for (const std::size_t size : {0u, 1u, 2u, 3u, 7u, 12u, 13u, 100u}) {
    for (const std::size_t count : {1u, 2u, 3u, 4u, 5u, 12u, 16u, 101u}) {
      // One tally per item, kept across the parts of this split, so an item left out ends at 0 and
      // one given to two parts ends at 2.
      std::vector<int> seen(size, 0);
      // The smallest starts at the full size, which no correct part can exceed, so the first part
      // replaces both starting values.
      std::size_t smallest = size, largest = 0;
      for (std::size_t index = 0; index < count; ++index) {
        const auto items = rgbcurves::shardItems(size, {index, count});
        for (const std::size_t item : items) {
          // A fatal check, because an item at or past the size would make the next line write
          // outside the tally.
          ASSERT_LT(item, size);
          ++seen[item];
        }
        smallest = std::min(smallest, items.size());
        largest = std::max(largest, items.size());
      }
      for (std::size_t item = 0; item < size; ++item)
        EXPECT_EQ(seen[item], 1) << "item " << item << " of " << size << " in " << count;
      // The subtraction is unsigned but can't wrap: count is at least 1, and each part's size
      // updates both bounds. For 7 items in 3 parts, sizes 3, 2 and 2 give 3 - 2 = 1, while 3, 3
      // and 1 would fail.
      EXPECT_LE(largest - smallest, 1u) << size << " items in " << count;
    }
  }
}

// The refused texts include a leading space, a plus sign and trailing characters, which lenient
// number parsing such as strtoul would let through.
TEST(ParseShard, AcceptsIndexOfCountAndRefusesTheRest) {
  EXPECT_EQ(rgbcurves::parseShard("0/1"), (Shard{0, 1}));
  EXPECT_EQ(rgbcurves::parseShard("3/4"), (Shard{3, 4}));
  for (const char *bad :
       {"", "4/4", "1/0", "0/0", "-1/4", "1", "1/", "/4", "1/4/2", " 1/4", "a/4", "1/4x", "+1/4"}) {
    try {
      rgbcurves::parseShard(bad);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const std::exception &e) {
      // The whole message is compared, with the refused text quoted in it, so a change of wording
      // in parseShard has to be made here too.
      EXPECT_EQ(std::string(e.what()), std::string("--shard ") + bad +
                                           ": expected I/N with N at least 1 and I from 0 to "
                                           "N - 1, such as 0/4");
    }
  }
}

// One row of the table below: the two options and the variables that are set, then either the
// shard or the message. An empty shardOption and a shardsOption of 0 stand for options not given.
struct ResolveCase {
  const char *name;
  std::string shardOption;
  std::size_t shardsOption;
  std::map<std::string, std::string> environment;
  Shard expected;    // when error is empty
  std::string error; // the message, when it fails
};

// The scheduler's index is turned into one from 0 by taking off the minimum and dividing by the
// step: task 6 with minimum 0 and step 2 gives 3, and task 4 with minimum 1 gives 3. Without those
// variables the minimum counts as 0 and the step as 1. Task 3 with step 2 leaves a remainder and
// is refused.
TEST(ResolveShard, OptionThenSlurmThenKubernetes) {
  const ResolveCase cases[] = {
      {"nothing: the whole list", "", 0, {}, {0, 1}, ""},
      {"option", "2/5", 0, {}, {2, 5}, ""},
      {"option before the scheduler", "1/2", 0, {{"SLURM_ARRAY_TASK_ID", "3"}}, {1, 2}, ""},
      {"slurm array",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       {2, 4},
       ""},
      {"slurm array from 1",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "4"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       {3, 4},
       ""},
      {"slurm array in steps",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "6"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_STEP", "2"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       {3, 4},
       ""},
      {"slurm count from --shards", "", 8, {{"SLURM_ARRAY_TASK_ID", "5"}}, {5, 8}, ""},
      {"kubernetes", "", 3, {{"JOB_COMPLETION_INDEX", "2"}}, {2, 3}, ""},
      {"slurm before kubernetes",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "1"},
        {"SLURM_ARRAY_TASK_COUNT", "2"},
        {"JOB_COMPLETION_INDEX", "0"}},
       {1, 2},
       ""},
      {"both options", "0/2", 2, {}, {}, "--shard I/N already gives the count: leave out --shards"},
      {"slurm without a count",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "1"}},
       {},
       "SLURM_ARRAY_TASK_ID is set without SLURM_ARRAY_TASK_COUNT: give the array's size as "
       "--shards N"},
      {"slurm index past the count",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       {},
       "SLURM_ARRAY_TASK_ID=4 gives shard 4 of 4: expected an index from 0 to 3"},
      {"slurm index not a number",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "x1"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
       {},
       "SLURM_ARRAY_TASK_ID=\"x1\": expected a whole number"},
      {"slurm index off the steps",
       "",
       0,
       {{"SLURM_ARRAY_TASK_ID", "3"},
        {"SLURM_ARRAY_TASK_STEP", "2"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       {},
       "SLURM_ARRAY_TASK_ID=3 is not on the array's range: submit a contiguous array such as "
       "--array=0-3"},
      {"kubernetes without a count",
       "",
       0,
       {{"JOB_COMPLETION_INDEX", "0"}},
       {},
       "JOB_COMPLETION_INDEX is set: give the job's completions as --shards N"},
      {"kubernetes index past the count",
       "",
       2,
       {{"JOB_COMPLETION_INDEX", "2"}},
       {},
       "JOB_COMPLETION_INDEX=2 gives shard 2 of 2: expected an index from 0 to 1"},
      {"a count without an index",
       "",
       4,
       {},
       {},
       "--shards N needs the index of this task, from SLURM_ARRAY_TASK_ID or "
       "JOB_COMPLETION_INDEX; or give --shard I/N"},
  };
  for (const auto &c : cases) {
    // Lookups go to the row's map instead of the process environment, so running these tests
    // inside a real Slurm or Kubernetes job doesn't change the results. A name not in the map
    // reads as unset, which differs from set but empty.
    const auto environment = [&c](const char *name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? std::nullopt : std::optional(found->second);
    };
    try {
      const Shard shard = rgbcurves::resolveShard(c.shardOption, c.shardsOption, environment);
      EXPECT_TRUE(c.error.empty()) << c.name << ": accepted";
      EXPECT_EQ(shard, c.expected) << c.name;
    } catch (const std::exception &e) {
      // Also catches a row that should succeed but throws: its error is empty, so the message
      // doesn't match and is shown in the failure.
      EXPECT_EQ(e.what(), c.error) << c.name;
    }
  }
}

} // namespace
