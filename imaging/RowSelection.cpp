// Which kernel converts a row: by format number, on the path the plain switch chooses.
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
  return plainPathForced() ? Path::Plain : Path::Fast;
}

} // namespace hximaging
