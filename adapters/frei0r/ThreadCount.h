// How many threads one instance renders a frame with.
#pragma once

namespace frei0r_adapter {

inline constexpr unsigned kMaximumThreads = 64;

// RGBCURVES_THREADS when it is a whole number from 1 to kMaximumThreads; otherwise (unset,
// empty, or not such a number, which is reported once on stderr) every processor this process
// may run on, up to kMaximumThreads. Read each time: instances take it when they are made.
unsigned configuredThreadCount();

} // namespace frei0r_adapter
