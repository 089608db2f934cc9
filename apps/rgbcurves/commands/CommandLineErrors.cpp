/*
 * Words a failure for the user. For a parse error, parseErrorLine finds the command concerned and
 * commandError scans the arguments again for an option it lacks, with editDistance choosing the
 * suggestion; if none is found, the parser's own message stands.
 */
#include "apps/rgbcurves/commands/CommandLineErrors.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "apps/rgbcurves/terminal/MessageText.h"

namespace rgbcurves {
namespace {

std::string commandError(const CLI::App &command, const std::string &name, int first, int argc,
                         char **argv, const CLI::ParseError &error) {
  const std::string help = " (see " + name + " --help)";
  for (int i = first; i < argc; ++i) {
    std::string word = argv[i];
    if (word.size() < 2 || word[0] != '-' || word == "--")
      continue;
    word = word.substr(0, word.find('='));
    const std::string bare = word.substr(word.find_first_not_of('-'));
    const bool known = command.get_option_no_throw(word) != nullptr || word == "-h" ||
                       word == "--help" || word == "--help-all" || word == "--version";
    // A dash before a digit, as in -0.5, is taken for a negative value, not an option.
    if (known || bare.empty() || std::isdigit(static_cast<unsigned char>(bare[0])))
      continue;
    std::string nearest;
    // One more than the largest distance accepted: 2 for names of up to 8 letters, 4 for 12. On a
    // tie the option met first stays.
    size_t best = std::max<size_t>(2, bare.size() / 3) + 1;
    for (const CLI::Option *option : command.get_options())
      for (const std::string &longName : option->get_lnames())
        if (const size_t d = editDistance(bare, longName); d < best) {
          best = d;
          nearest = "--" + longName;
        }
    return name + ": unknown option '" + word + "'" +
           (nearest.empty() ? "" : ": did you mean '" + nearest + "'?") + help;
  }
  return name + ": " + error.what() + help;
}

} // namespace

std::size_t editDistance(const std::string &a, const std::string &b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // One row serves the whole table: row[j] still holds the previous letter's result until
    // overwritten, and diagonal keeps the one before it. Swapped letters count as two edits:
    // "jbos" is 2 from "jobs".
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string parseErrorLine(const CLI::App &app, int argc, char **argv,
                           const CLI::ParseError &error) {
  const CLI::App *command = nullptr;
  // The filter accepts everything so that declared subcommands are listed whether or not parsing
  // reached them.
  for (const CLI::App *candidate : app.get_subcommands([](const CLI::App *) { return true; }))
    if (argc > 1 && candidate->get_name() == argv[1])
      command = candidate;
  return command ? commandError(*command, "rgbcurves " + command->get_name(), 2, argc, argv, error)
                 : commandError(app, "rgbcurves", 1, argc, argv, error);
}

std::string failureLine(const std::exception &error) {
  std::string text = error.what();
  // Trimmed before joining, or a final newline would leave a dangling separator: "a\nb\n" becomes
  // "a; b".
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, "; ");
  return messageLine(text);
}

} // namespace rgbcurves
