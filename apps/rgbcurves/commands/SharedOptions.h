// Options that several commands take, declared once so that their names, checks and help
// read the same in every command.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "apps/rgbcurves/commands/EncoderOptions.h"
#include "apps/rgbcurves/looks/Look.h"

namespace rgbcurves {

// --effect: the effect library to load.
void addEffectOption(CLI::App &command, std::string &path);

// --preset, --look and --set, kept in the order given: later items override earlier ones.
void addLookOptions(CLI::App &command, std::vector<LookItem> &look);

// --timeline: a look over time, every frame taking the timeline's values at its time.
void addTimelineOption(CLI::App &command, std::string &path);

// LOOK... OUTPUT: looks by name or path, then the file to write. One list, split once parsed:
// a list before a single positional would take every word.
void addLooksThenOutput(CLI::App &command, std::vector<std::string> &looks, std::string &output,
                        const std::string &help);

// --max-pixels: the largest picture or frame read.
void addMaxPixelsOption(CLI::App &command, int64_t &maxPixels);

// --encoder, --crf, --encoder-preset and --bitrate.
void addEncoderOptions(CLI::App &command, EncoderOptions &encoding);

// --quality: JPEG outputs' quality.
void addQualityOption(CLI::App &command, std::optional<int> &quality);

// --verbose: the libraries' own messages on stderr.
void addVerboseOption(CLI::App &command, bool &verbose);

// The pixel formats by name, as a sentence: "BGra, VUya, ... or VUYA".
std::string pixelFormatList();

// The command's help ends with these command lines as examples.
void addExamples(CLI::App &command, std::initializer_list<const char *> lines);

} // namespace rgbcurves
