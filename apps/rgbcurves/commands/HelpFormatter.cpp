#include "apps/rgbcurves/commands/HelpFormatter.h"

#include <sstream>
#include <utility>

namespace rgbcurves {
namespace {

// Where a line's text goes on after a break: under an option's or a command's description
// (the text after the first gap of two spaces), else under the line's own indent.
std::size_t continuationColumn(const std::string &line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos)
    return 0;
  if (start > 0) {
    const std::size_t gap = line.find("  ", start);
    if (gap != std::string::npos) {
      const std::size_t text = line.find_first_not_of(' ', gap);
      if (text != std::string::npos)
        return text;
    }
  }
  return start;
}

// The space to break a line at: the last one within the width that leaves text on both sides
// and no '-' at the start of the next line.
std::size_t breakPoint(const std::string &line, std::size_t firstText, std::size_t width) {
  for (std::size_t at = line.rfind(' ', width); at != std::string::npos && at > firstText;
       at = line.rfind(' ', at - 1)) {
    if (line[at - 1] != ' ' && at + 1 < line.size() && line[at + 1] != ' ' && line[at + 1] != '-')
      return at;
  }
  return std::string::npos;
}

void wrapLine(std::string line, std::size_t width, std::string &out) {
  const std::size_t column = continuationColumn(line);
  while (line.size() > width) {
    const std::size_t at = breakPoint(line, column, width);
    if (at == std::string::npos)
      break; // one word longer than the width: left whole
    out += line.substr(0, at) + "\n";
    line = std::string(column, ' ') + line.substr(at + 1);
  }
  out += line;
}

} // namespace

std::string wrapHelpLines(const std::string &text, std::size_t width) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    wrapLine(std::move(line), width, out);
    if (!lines.eof())
      out += "\n";
  }
  return out;
}

std::string WrappingFormatter::make_help(const CLI::App *app, std::string name,
                                         CLI::AppFormatMode mode) const {
  return wrapHelpLines(CLI::Formatter::make_help(app, std::move(name), mode), kHelpWidth);
}

} // namespace rgbcurves
