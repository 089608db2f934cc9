// Command dispatch and the start-up and shut-down handlers.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

// Codes of the effect's own for calls the host protocol does not foresee.
inline constexpr int32_t kEffectResultInternalError = -1; // an exception reached EffectMain
inline constexpr int32_t kEffectResultMissingRecords =
    -2; // null HostInput, HostOutput or callbacks
// A frame whose record does not describe rows the effect can read or write in the output's
// format (formats that differ, no pixels, misaligned or overlapping rows); nothing touched.
inline constexpr int32_t kEffectResultBadFrame = -3;
// The memory a frame needs (its working row, its curve tables) could not be had: the part of
// the output the effect corrects is left as it was.
inline constexpr int32_t kEffectResultNoMemory = -4;

// Runs the handler of one command; commands without a handler answer 0 and touch nothing.
int32_t DispatchCommand(int32_t command, HostInput *input, HostOutput *output,
                        ParamRecord **parameters, ImageBuffer *outputFrame);

// Registers the string table, keeps its handle in new global data, reports version and flags
// and registers the pixel formats.
int32_t StartUpCommand(HostInput *input, HostOutput *output);

// Releases the string handle and the global data; does nothing without global data.
int32_t ShutDownCommand(HostInput *input, HostOutput *output);

} // namespace HXFilter
