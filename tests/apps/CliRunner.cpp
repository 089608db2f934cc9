/*
 * Starts child processes for the tests and collects their exit code and output, with helpers for
 * the files and directories around them. Both runCli and shell go through runProgram, which points
 * the child's stdout and stderr at two temporary files and reads them once the child has ended.
 * Files, unlike pipes, let a child write a lot without blocking on a reader. The two directory
 * classes tie a directory to a scope and undo their change in the destructor.
 */
#include "tests/apps/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace clitest {

RunResult runProgram(const std::string &program, const std::vector<std::string> &arguments,
                     const std::vector<std::string> &environment) {
  char outName[] = "/tmp/rgbcurves-test-out-XXXXXX";
  char errName[] = "/tmp/rgbcurves-test-err-XXXXXX";
  const int outFd = ::mkstemp(outName);
  const int errFd = ::mkstemp(errName);

  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    // Compares names up to '='; an inherited entry that is overridden is left out, as a duplicate
    // would leave the choice to the child.
    const bool replaced = std::any_of(environment.begin(), environment.end(),
                                      [&](auto &n) { return n.substr(0, n.find('=')) == name; });
    if (!replaced)
      env.push_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());

  // argv and envp only point into program, arguments and env, which must stay unchanged until the
  // spawn.
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const auto &a : arguments)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (auto &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  // A child that reads stdin gets end of file at once instead of waiting on the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  RunResult result;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number, as in a shell: SIGSEGV, 11, gives 139.
    // If the spawn fails, exitCode stays -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(outFd);
  ::close(errFd);
  result.out = readFile(outName);
  result.err = readFile(errName);
  ::unlink(outName);
  ::unlink(errName);
  return result;
}

RunResult runCli(const std::vector<std::string> &arguments,
                 const std::vector<std::string> &environment) {
  return runProgram(RGBCURVES_CLI_PATH, arguments, environment);
}

std::string shell(const std::string &command) {
  const RunResult r = runProgram("/bin/sh", {"-c", command});
  EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
  return r.out;
}

ScratchDirectory::ScratchDirectory(const std::string &part) {
  const auto *info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + part;
  // Names of parameterized tests contain '/', which would otherwise make nested directories.
  std::replace(name.begin(), name.end(), '/', '_');
  path_ = std::filesystem::path(testing::TempDir()) /
          ("rgbcurves-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::vector<std::string> ScratchDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path &path)
    : before_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code error;
  std::filesystem::current_path(before_, error);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace clitest
