// How the process's allocator treats the large blocks a video's frames come and go in.
#pragma once

namespace rgbcurves {

// Keeps freed blocks of up to 32 MiB in the heap instead of handing their pages back: every
// frame takes and frees the same few (the effect's mask planes for Soften among them), and
// pages handed back are faulted in and zeroed again on the next frame. For a command that
// grades one video at a time; call before its threads start. Not for batch jobs: a finished
// job's thread would keep its freed frames while the jobs waiting on the budget run.
void keepFreedFrameMemory();

} // namespace rgbcurves
