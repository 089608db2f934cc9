/*
 * Looks at the raw arguments ahead of the parser: help ends with code 0 and an unknown command
 * with 2, while a known command, a leading option or an empty command line is left to the parser.
 */
#include "apps/rgbcurves/commands/HelpCommand.h"

#include <cstdio>
#include <string>

#include "apps/rgbcurves/commands/CommandLineErrors.h"
#include "apps/rgbcurves/terminal/MessageText.h"

namespace rgbcurves {

std::optional<int> answerBeforeParsing(const CLI::App &app, int argc, char **argv) {
  const bool help = argc > 1 && std::string(argv[1]) == "help";
  if (help && argc == 2) {
    std::printf("%s", app.help().c_str());
    return 0;
  }
  if (argc <= 1 || argv[1][0] == '-')
    return std::nullopt;
  const std::string word = argv[help ? 2 : 1];
  const CLI::App *found = nullptr;
  std::string names, nearest;
  size_t nearestDistance = 3; // a nearer name than this is worth suggesting
  // The filter that accepts everything is needed: without one, CLI11 lists only the subcommands
  // already parsed, and none are yet.
  for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; })) {
    if (command->get_name() == word)
      found = command;
    names += (names.empty() ? "" : ", ") + command->get_name();
    // Only a distance of 1 or 2 counts, and on a tie the earlier command stays.
    if (const size_t d = editDistance(word, command->get_name()); d < nearestDistance)
      nearestDistance = d, nearest = command->get_name();
  }
  if (!found) {
    std::fprintf(stderr, "rgbcurves: unknown command '%s': %sexpected one of %s\n",
                 messageLine(word).c_str(),
                 nearest.empty() ? "" : ("did you mean '" + nearest + "'? ").c_str(),
                 names.c_str());
    return 2;
  }
  if (help) {
    std::printf("%s", found->help("rgbcurves").c_str());
    return 0;
  }
  return std::nullopt;
}

} // namespace rgbcurves
