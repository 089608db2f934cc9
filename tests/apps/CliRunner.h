// Runs the built rgbcurves (or any program) as a child process and collects what it did.
#pragma once

#include <cstdlib>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace clitest {

// Whether the tests run in the sanitized build (the asan preset sets RGBCURVES_SANITIZED).
inline bool sanitized() {
  return std::getenv("RGBCURVES_SANITIZED") != nullptr;
}

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs program with arguments, stdout and stderr captured, in the current directory;
// environment entries "NAME=VALUE" are added to (or replace) the inherited ones.
RunResult runProgram(const std::string &program, const std::vector<std::string> &arguments,
                     const std::vector<std::string> &environment = {});
RunResult runCli(const std::vector<std::string> &arguments,
                 const std::vector<std::string> &environment = {});
// Runs a shell command line; fails the test if it exits non-zero.
std::string shell(const std::string &command);

// A fresh directory for one test, removed afterwards.
class ScratchDirectory {
public:
  explicit ScratchDirectory(const std::string &part = ""); // part: a further name, for loops
  ~ScratchDirectory();
  const std::filesystem::path &path() const { return path_; }
  std::string operator/(const std::string &name) const { return (path_ / name).string(); }
  std::vector<std::string> entries() const; // file names, sorted

private:
  std::filesystem::path path_;
};

// The process's current directory for a scope, for commands given names relative to it.
class WorkingDirectory {
public:
  explicit WorkingDirectory(const std::filesystem::path &path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory &) = delete;
  WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
  std::filesystem::path before_;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

} // namespace clitest
