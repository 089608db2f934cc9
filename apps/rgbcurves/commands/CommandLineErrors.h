// What rgbcurves says when it cannot carry out a command line: one line on stderr each.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <exception>
#include <string>

namespace rgbcurves {

// The edit distance between two words, for suggesting the word a user meant.
std::size_t editDistance(const std::string &a, const std::string &b);

// A parse error on one line naming the help of the command it was in; an option that command
// does not have comes with the nearest one it has.
std::string parseErrorLine(const CLI::App &app, int argc, char **argv,
                           const CLI::ParseError &error);

// A failed command's exception on one line: libraries hand back errors of several lines (one
// per failed strip of a TIFF), joined here.
std::string failureLine(const std::exception &error);

} // namespace rgbcurves
