#pragma once

// Creating files that no other file or thread can be holding.

#include <chrono>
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

// Removes the files in directory named prefix, six letters or digits, suffix (what
// createUniqueFile made of such a pattern) that no live process owns: a maker keeps an
// flock() on its file while it lives, and a file changed since before is left alone too, so
// that one just made, not yet locked, is never taken. Returns how many were removed.
int removeAbandonedFiles(const std::string &directory, const std::string &prefix,
                         const std::string &suffix, std::chrono::system_clock::time_point before);

} // namespace rgbcurves
