/*
 * Declares the options the commands share, each bound by reference to a variable that the caller
 * owns and that must stay alive until the command line has been parsed. Plain options write their
 * value straight into that variable. The look options and the LOOK... OUTPUT list go through
 * callbacks instead, because their words have to be merged into one sequence or split in two.
 * Where a check is attached, the parser turns a bad value down with the check's text before the
 * command runs. Two text helpers for the help output complete the set.
 */
#include "apps/rgbcurves/commands/SharedOptions.h"

#include <charconv>
#include <limits>

#include "apps/rgbcurves/pictures/ImageFile.h"
#include "hostkit/Host.h"

namespace rgbcurves {

// Leaves path untouched when the option is absent; locateEffect takes an empty path as the sign to
// search for the library itself.
void addEffectOption(CLI::App &command, std::string &path) {
  command.add_option("--effect", path,
                     "Effect library to load (default: $RGBCURVES_EFFECT, else "
                     "../lib/HXFilterRGBCurves.so beside the executable's directory)");
}

// All three options append to the same vector, so the caller gets a single list of items tagged by
// kind. trigger_on_parse is what keeps the order: each callback runs as its option is met, whereas
// by default the callbacks run after parsing, option by option. "--set A=1 --preset p.json --set
// A=2" thus yields Set, Preset, Set, and the last value of A can win.
void addLookOptions(CLI::App &command, std::vector<LookItem> &look) {
  command
      .add_option_function<std::vector<std::string>>(
          "--preset",
          [&look](const std::vector<std::string> &files) {
            // The vector form is the parser's; with expected(1) and no extra arguments, each
            // occurrence brings a single file.
            for (const auto &file : files)
              look.push_back({LookItem::Kind::Preset, file});
          },
          "A look file: a JSON preset (.json), a curve file (.acv) or a GIMP Curves preset "
          "(.curves, .crv, .settings); repeatable")
      ->type_name("FILE")
      ->expected(1)
      ->allow_extra_args(false) // one value each: a positional may follow
      ->trigger_on_parse();
  command
      .add_option_function<std::vector<std::string>>(
          "--look",
          [&look](const std::vector<std::string> &names) {
            for (const auto &name : names)
              look.push_back({LookItem::Kind::Look, name});
          },
          "A shipped look by name (warm-skin, teal-orange...; docs/looks.md) or a look file "
          "by path; repeatable")
      ->type_name("NAME")
      ->expected(1)
      ->allow_extra_args(false) // one value each: a positional may follow
      ->trigger_on_parse();
  command
      .add_option_function<std::vector<std::string>>(
          "--set",
          [&look](const std::vector<std::string> &items) {
            for (const auto &item : items)
              look.push_back({LookItem::Kind::Set, item});
          },
          "One parameter, NAME=VALUE or NAME:VALUE, by symbol (VIEW_MODE) or identifier; "
          "choices by text or number, checkboxes on/off; repeatable")
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->allow_extra_args(false) // one value each: a positional may follow
      ->trigger_on_parse();
}

void addTimelineOption(CLI::App &command, std::string &path) {
  command
      .add_option("--timeline", path,
                  "A timeline file (docs/timelines.md): keyframed looks applied by each frame's "
                  "time, under the --preset/--set/--look items; a picture takes time 0")
      ->type_name("FILE");
}

// Takes the words as one list and splits off the last: "warm-skin my.json out.png" gives two looks
// and the output out.png. A single word is taken as the output and leaves looks empty, so a
// command that needs a look has to check for that itself.
void addLooksThenOutput(CLI::App &command, std::vector<std::string> &looks, std::string &output,
                        const std::string &help) {
  command
      .add_option_function<std::vector<std::string>>(
          "LOOK... OUTPUT",
          [&looks, &output](const std::vector<std::string> &words) {
            // An empty list has no last word: end() - 1 and back() below would be undefined on it.
            if (words.empty())
              return;
            looks.assign(words.begin(), words.end() - 1);
            output = words.back();
          },
          help)
      ->required();
}

// The validator works on the raw text and returns an error message, or an empty string to accept;
// the parser converts the text to maxPixels separately.
void addMaxPixelsOption(CLI::App &command, int64_t &maxPixels) {
  command
      .add_option("--max-pixels", maxPixels,
                  "Largest picture or video frame to read, in pixels; a larger one is refused "
                  "before any memory is taken for it")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](std::string &text) -> std::string {
            // Read here, not by the parser: it takes "1e7" for out of range and lets a number
            // past the largest through.
            int64_t value = 0;
            const char *end = text.data() + text.size();
            // from_chars skips no spaces, takes no plus sign and stops at the first character that
            // doesn't fit: for "1e7" it reads 1 and leaves stop at the "e".
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // Tested before the general case, which would otherwise report a number that is merely
            // too large as not being a whole number.
            if (error == std::errc::result_out_of_range)
              return text + " is more than the largest count, " +
                     std::to_string(std::numeric_limits<int64_t>::max());
            // Catches text without a leading number, the empty text included, and anything left
            // over after the digits.
            if (error != std::errc() || stop != end)
              return text + ": expected a whole number of pixels, such as 100000000";
            // A minus sign does parse, so "-5" gets this far and is refused here along with 0.
            if (value < 1)
              return text + ": expected at least 1 pixel";
            return {};
          },
          "PIXELS"));
}

// Only --crf is checked here, against one range for all encoders. The encoder name, speed preset
// and bit rate are stored as given.
void addEncoderOptions(CLI::App &command, EncoderOptions &encoding) {
  command.add_option("--encoder", encoding.encoder,
                     "Video encoder by name (default: by the output container and the "
                     "source: ProRes stays ProRes with its profile, HEVC stays HEVC, "
                     "WebM gets VP9, the rest H.264)");
  command
      .add_option("--crf", encoding.crf,
                  "Video: constant quality, lower is better (default: 18 for H.264, 20 for "
                  "HEVC, 24 for VP9)")
      ->check(CLI::Range(0, 63));
  command.add_option("--encoder-preset", encoding.preset,
                     "Video: the encoder's speed preset (H.264/HEVC: ultrafast ... "
                     "veryslow, default medium; VP9: realtime, good, best)");
  command.add_option("--bitrate", encoding.bitrate,
                     "Video: a target bit rate instead of constant quality (8M, 8000k)");
}

// The optional stays empty when the option is absent, which lets the caller tell an explicit
// quality from the default.
void addQualityOption(CLI::App &command, std::optional<int> &quality) {
  command
      .add_option("--quality", quality,
                  "JPEG output: quality 1 to 100 (default " + std::to_string(kDefaultJpegQuality) +
                      ")")
      ->check(CLI::Range(1, 100));
}

void addVerboseOption(CLI::App &command, bool &verbose) {
  command.add_flag("--verbose", verbose, "Let the encoders and decoders print their own messages");
}

// Joins the names with commas and puts "or" before the last: three names give "A, B or C", two
// give "A or B".
std::string pixelFormatList() {
  const auto &names = hostkit::pixelFormatNames();
  std::string list;
  // The test for the first name comes before the test for the last, so a lone name gets no
  // separator; no names give an empty string.
  for (size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

// Sets the whole footer at once, so a second call on the same command replaces the first call's
// examples.
void addExamples(CLI::App &command, std::initializer_list<const char *> lines) {
  // "$ " keeps an example from reading as a command or an option to the completions, which
  // take both from this help.
  std::string footer = "Examples:";
  for (const char *line : lines)
    footer += std::string("\n  $ ") + line;
  command.footer(footer);
}

} // namespace rgbcurves
