// The words rgbcurves answers before parsing: "help" and "help COMMAND" say what --help says,
// and a command it does not know is named with the nearest it knows (the parser would only
// say that a command is required).
#pragma once

#include <CLI/CLI.hpp>

#include <optional>

namespace rgbcurves {

// The exit code when the command line was answered so, else nothing: parse it.
std::optional<int> answerBeforeParsing(const CLI::App &app, int argc, char **argv);

} // namespace rgbcurves
