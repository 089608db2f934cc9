// The unit of the time a host hands to f0r_update. The frei0r interface says seconds, and
// melt and GStreamer give seconds; FFmpeg's frei0r filter gives milliseconds. The plug-in
// tells them apart by the code that calls it.
#pragma once

namespace frei0r_adapter {

// Seconds per unit of the time given by a host whose call returns to caller: 0.001 when the
// caller is FFmpeg's filter library (or an ffmpeg program with it built in), else 1.
double secondsPerHostTimeUnit(const void *caller);

} // namespace frei0r_adapter
