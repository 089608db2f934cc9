#pragma once

// Creating files that no other file or thread can be holding.

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace rgbcurves {

// The process's file-creation mask, read on the first call: make that call before starting
// threads.
mode_t processUmask();

// Creates a file that did not exist, opened for reading and writing and closed on exec.
// path ends in "XXXXXX" followed by suffixLength more characters; the six X's are replaced
// by a name found free. mode is given to open(), so the file-creation mask applies. Returns
// the descriptor, or -1 with errno set (path then holds the last name tried).
int createUniqueFile(std::string &path, std::size_t suffixLength, mode_t mode);

} // namespace rgbcurves
