// Help that fits a terminal of 80 columns. The parser lays out its two columns but never
// wraps, so each line past the width is broken at spaces and goes on under the column its
// text began in.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace rgbcurves {

inline constexpr std::size_t kHelpWidth = 80;

// Every line of text at most width columns where it has spaces to break at; a line is never
// broken before a word starting with '-', which would read as an option of its own.
std::string wrapHelpLines(const std::string &text, std::size_t width);

class WrappingFormatter : public CLI::Formatter {
public:
  std::string make_help(const CLI::App *app, std::string name,
                        CLI::AppFormatMode mode) const override;
};

} // namespace rgbcurves
