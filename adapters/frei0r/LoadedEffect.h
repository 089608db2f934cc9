// The effect library as the whole process shares it: loaded once, with the parameter list it
// defines and the preset files read against that list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/frei0r/RedBlueCurves.h"
#include "hostkit/Host.h"
#include "presets/Presets.h"

namespace frei0r_adapter {

using Assignments = std::vector<presets::Assignment>;

class LoadedEffect {
public:
  // Loads the library and defines its parameters once; throws hostkit::Error.
  explicit LoadedEffect(const std::string &path);

  const std::string &path() const { return library_->path(); }
  const presets::Parameters &parameters() const { return prototype_->parameters(); }

  // A host of its own for one caller at a time: started, parameters defined, every value at
  // its default. Throws hostkit::Error when the effect refuses either command.
  std::unique_ptr<hostkit::Host> newHost() const;

  // The assignments of a preset file, read again only when its modification time or size
  // changed since the last read; throws presets::Error for a file that cannot be used.
  std::shared_ptr<const Assignments> presetAssignments(const std::string &path) const;

  // Whether, with host's values, every row renders the same in a band of rows of its own as
  // in the whole frame. Not with Soften (the blur takes in the whole mask) nor with a split
  // view across the rows (its size is a share of the frame's height).
  bool rowsAreIndependent(const hostkit::Host &host) const;

  const RedBlueCurves &redBlueCurves() const { return redBlueCurves_; }

private:
  struct CachedPreset {
    int64_t modifiedNanoseconds = 0;
    int64_t size = 0;
    std::shared_ptr<const Assignments> assignments;
  };

  std::shared_ptr<hostkit::EffectLibrary> library_;
  // Never renders: it only holds the parameter list, which the preset library reads.
  std::unique_ptr<hostkit::Host> prototype_;
  // Indices of the values rowsAreIndependent reads; 0 for one the effect does not define.
  int softenIndex_ = 0, showSplitViewIndex_ = 0, splitViewLayoutIndex_ = 0;
  RedBlueCurves redBlueCurves_;
  mutable std::mutex presetMutex_;
  mutable std::map<std::string, CachedPreset> presets_;
};

// The process's effect, loaded on first use from effectLibraryPath(). Instances keep the
// pointer they got, so releaseSharedEffect() (f0r_deinit) never pulls the library from under
// them; the next call loads it again. A load that failed is not retried until the release;
// its message is thrown as hostkit::Error.
std::shared_ptr<const LoadedEffect> sharedEffect();
void releaseSharedEffect();

} // namespace frei0r_adapter
