// Release steps run from scope guards, where nothing may throw: a release that fails has
// nobody left to report to, so its exception is dropped.
#pragma once

namespace HXFilter {

template <typename Release> void releaseQuietly(Release &&release) noexcept {
  try {
    release();
  } catch (...) {
  }
}

} // namespace HXFilter
