// The inputs of a batch and where each one's output goes: files and folders from the command
// line and from a list file, sorted and without repeats, each named relative to the folder
// they all share so that the output folder keeps the inputs' layout.
#pragma once

#include <string>
#include <vector>

namespace rgbcurves {

struct BatchItem {
  std::string input;        // as it was given (or found under a folder given)
  std::string relativeName; // the input's path below the shared folder
  std::string output;       // the output folder joined with the relative name, renamed
};

struct NamingOptions {
  std::string outDirectory;
  std::string suffix;    // put after the file name's stem: "_graded" makes a_graded.png
  std::string extension; // empty: the input's own; else the file type of the inputs it suits
                         // ("tif" renames the pictures, "mkv" the videos)
};

// Paths read from a list file ("-": standard input), one a line; blank lines and lines
// that start with # are left out. Throws naming the file when it cannot be read.
std::vector<std::string> readInputList(const std::string &path);

struct BatchInputs {
  std::vector<BatchItem> items;
  std::vector<std::string> leftOut; // one line each: a link not followed, and why
};

// A folder stands for every picture and video below it (hidden entries and the output
// folder left out); a file stands for itself, whatever its extension, so that a bad file
// named by hand (or one that does not exist) is reported rather than passed over.
// Symbolic links below a folder are followed while they stay inside it, the files they lead
// to named by the link's place; a link out of the folder, and one that leads back to a folder
// that holds it, is left out with a line that says so.
// The items come sorted by relative name with each file once, however often it was named or
// linked to (under a name that is no link, when it has one).
// Throws when two inputs would be written to one output, or when extension names no picture
// or video type.
BatchInputs collectBatchItems(const std::vector<std::string> &paths, const NamingOptions &naming);

} // namespace rgbcurves
