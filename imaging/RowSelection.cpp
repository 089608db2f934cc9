// Which kernel converts a row: by format number, on the path chosen once per process.
#include <cstdlib>
#include <cstring>

#include "imaging/RowConversions.h"

namespace hximaging {

const RowSet *findRowSet(int32_t number, Path path) {
  const int p = path == Path::Plain ? 0 : 1;
  for (const RowSet &r : kBGRARowSets[p])
    if (r.number == number)
      return &r;
  for (const RowSet &r : kVUYARowSets[p])
    if (r.number == number)
      return &r;
  return nullptr;
}

Path chosenPath() {
  static const Path path = [] {
    const char *plain = std::getenv("RGBCURVES_PLAIN");
    return plain != nullptr && std::strcmp(plain, "1") == 0 ? Path::Plain : Path::Fast;
  }();
  return path;
}

} // namespace hximaging
