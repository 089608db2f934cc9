// What rgbcurves does to the files it writes when things go wrong: a full disk for every
// kind of output, a damaged input that reads "successfully", replacing a file that has a
// mode, an owner or a link of its own, a name near the length limit, and signals. Success
// means a good file; failure means one line, no stray file and the earlier output intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/apps/CliRunner.h"
#include "tests/apps/TestPictures.h"

namespace {

using clitest::runCli;
using clitest::ScratchDirectory;
using clitest::shell;

namespace fs = std::filesystem;

size_t lineCount(const std::string &text) {
  return size_t(std::count(text.begin(), text.end(), '\n'));
}

// A directory with no room left. Where mounting is allowed, a small tmpfs filled up to the
// last byte; elsewhere the process gets a file-size limit, which fails its writes alike.
class FullDirectory {
public:
  explicit FullDirectory(const fs::path &path) : path_(path) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~FullDirectory() {
    if (mounted_)
      ::umount2(path_.c_str(), MNT_DETACH);
  }
  // Called once the directory holds what must survive.
  void fill() {
    if (!mounted_)
      return;
    std::ofstream filler(path_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), std::streamsize(block.size())))
      ;
  }
  // The command as run: under the size limit when there was no tmpfs.
  clitest::RunResult run(const std::vector<std::string> &arguments) const {
    if (mounted_)
      return runCli(arguments);
    std::vector<std::string> wrapped = {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"",
                                        RGBCURVES_CLI_PATH};
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    return clitest::runProgram("/bin/sh", wrapped);
  }
  bool mounted() const { return mounted_; }

private:
  fs::path path_;
  bool mounted_ = false;
};

struct FullDiskCase {
  const char *name;
  std::vector<std::string> args; // "@" is the scratch directory, "%" the full one
  const char *target;            // the earlier output, in the full directory
};

const FullDiskCase kFullDiskCases[] = {
    {"png", {"render", "@/big.png", "%/out.png"}, "out.png"},
    {"jpeg", {"render", "@/big.png", "%/out.jpg"}, "out.jpg"},
    {"tiff", {"render", "@/big.png", "%/out.tif"}, "out.tif"},
    {"exr", {"render", "@/big.png", "%/out.exr"}, "out.exr"},
    {"dpx", {"render", "@/big.png", "%/out.dpx"}, "out.dpx"},
    {"video", {"render", "@/in.mkv", "%/out.mkv", "--encoder", "ffv1"}, "out.mkv"},
    {"plot", {"plot", "-o", "%/out.png"}, "out.png"},
    {"demo", {"demo", "%"}, "graded.png"},
    {"hald_table", {"export-lut", "%/out.png"}, "out.png"},
    {"cube_table", {"export-lut", "--3d", "%/out.cube"}, "out.cube"},
};

std::vector<std::string> expand(std::vector<std::string> items, const std::string &scratch,
                                const std::string &full) {
  for (auto &item : items)
    for (auto at = item.find_first_of("@%"); at != std::string::npos;
         at = item.find_first_of("@%", at + 1)) {
      const std::string &by = item[at] == '@' ? scratch : full;
      item.replace(at, 1, by);
      at += by.size() - 1;
    }
  return items;
}

TEST(OutputSafety, FullDiskFailsAndKeepsTheEarlierOutput) {
  ScratchDirectory dir;
  clitest::writePicture(dir / "big.png",
                        clitest::makePattern(256, 192, 3, OIIO::TypeDesc::UINT16, 4));
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=10:duration=1 -c:v ffv1 '" +
        (dir / "in.mkv") + "'");
  const auto small = clitest::makePattern(4, 3, 3, OIIO::TypeDesc::UINT8, 2);
  for (const auto &c : kFullDiskCases) {
    SCOPED_TRACE(c.name);
    FullDirectory full(dir.path() / c.name);
    const std::string target = (dir.path() / c.name / c.target).string();
    if (std::string(c.name) == "video")
      fs::copy_file(dir / "in.mkv", target);
    else if (fs::path(target).extension() == ".cube")
      clitest::writeFile(target, "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    else
      clitest::writePicture(target, small);
    const std::string before = clitest::readFile(target);
    full.fill();
    const auto entries = [&] {
      std::vector<std::string> names;
      for (const auto &entry : fs::directory_iterator(dir.path() / c.name))
        names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto listed = entries();

    const auto r = full.run(expand(c.args, dir.path().string(), (dir.path() / c.name).string()));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(full.mounted() ? "No space left on device" : "File too large"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(clitest::readFile(target), before);
    EXPECT_EQ(entries(), listed);
  }
}

// A zip-compressed float TIFF cut short: the reader returns success with zeros for the
// missing strips and notes the error aside.
TEST(OutputSafety, TruncatedCompressedTiffIsRefused) {
  ScratchDirectory dir;
  const auto pixels = clitest::makePattern(64, 64, 3, OIIO::TypeDesc::FLOAT, 9);
  {
    OIIO::ImageSpec spec(64, 64, 3, OIIO::TypeDesc::FLOAT);
    spec.attribute("compression", "zip");
    spec.attribute("tiff:RowsPerStrip", 8);
    auto out = OIIO::ImageOutput::create(dir / "whole.tif");
    ASSERT_TRUE(out->open(dir / "whole.tif", spec));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.values.data()));
    ASSERT_TRUE(out->close());
  }
  const std::string whole = clitest::readFile(dir / "whole.tif");
  clitest::writeFile(dir / "cut.tif", whole.substr(0, whole.size() * 2 / 3));
  const auto r = runCli({"render", dir / "cut.tif", dir / "out.exr"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find("cut.tif: cannot read the image"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.exr"));
}

struct stat statOf(const std::string &path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

TEST(OutputSafety, ReplacingKeepsModeOwnerAndLinks) {
  ScratchDirectory dir;
  clitest::writePicture(dir / "in.png", clitest::makePattern(9, 7, 3, OIIO::TypeDesc::UINT8, 3));
  const auto old = clitest::makePattern(2, 2, 3, OIIO::TypeDesc::UINT8, 1);

  // Mode and owner carry over (another user's only where the test may give files away).
  clitest::writePicture(dir / "kept.png", old);
  ::chmod((dir / "kept.png").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "kept.png").c_str(), 12345, 23456), 0);
  }
  auto r = runCli({"render", dir / "in.png", dir / "kept.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto kept = statOf(dir / "kept.png");
  EXPECT_EQ(kept.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(kept.st_uid, 12345u);
    EXPECT_EQ(kept.st_gid, 23456u);
  }
  EXPECT_EQ(clitest::readPicture(dir / "kept.png").width, 9);

  // A link is written through: the link stays, the file it names is replaced; a link to a
  // file not there yet creates it.
  fs::create_directory(dir.path() / "real");
  clitest::writePicture(dir / "real/target.png", old);
  fs::create_symlink("real/target.png", dir.path() / "link.png");
  fs::create_symlink("real/new.png", dir.path() / "dangling.png");
  for (const char *link : {"link.png", "dangling.png"}) {
    r = runCli({"render", dir / "in.png", dir / link});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
  }
  EXPECT_EQ(clitest::readPicture(dir / "real/target.png").width, 9);
  EXPECT_EQ(clitest::readPicture(dir / "real/new.png").width, 9);

  // A read-only file is refused, also for root, and stays as it was.
  clitest::writePicture(dir / "locked.png", old);
  ::chmod((dir / "locked.png").c_str(), 0444);
  const std::string before = clitest::readFile(dir / "locked.png");
  r = runCli({"render", dir / "in.png", dir / "locked.png"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_NE(r.err.find("locked.png: is read-only: not replaced"), std::string::npos) << r.err;
  EXPECT_EQ(clitest::readFile(dir / "locked.png"), before);

  // A name as long as the file system allows: the temporary name fits as well.
  const std::string longName = std::string(251, 'n') + ".png";
  r = runCli({"render", dir / "in.png", dir / longName});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(clitest::readPicture(dir / longName).width, 9);
  std::vector<std::string> expected = {"dangling.png", "in.png", "kept.png", "link.png",
                                       "locked.png",   longName, "real"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.entries(), expected);
}

// Each signal that ends a run mid-write takes the temporary file with it.
TEST(OutputSafety, SignalsRemoveTheTemporaryFile) {
  if (std::getenv("RGBCURVES_SANITIZED"))
    GTEST_SKIP() << "a heavy process test, run in the plain build";
  ScratchDirectory dir;
  shell("ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=8 -c:v ffv1 '" +
        (dir / "in.mkv") + "'");
  clitest::writeFile(dir / "out.mkv", "earlier output");
  for (const char *signal : {"INT", "TERM", "HUP", "QUIT"}) {
    SCOPED_TRACE(signal);
    // The signal comes once the temporary file exists; no core file is left either.
    const std::string script =
        std::string("cd '") + dir.path().string() + "' && ulimit -c 0 && '" + RGBCURVES_CLI_PATH +
        "' render in.mkv out.mkv --encoder ffv1 --threads 1 & pid=$!; n=0; "
        "until ls -A '" +
        dir.path().string() +
        "' | grep -q rgbcurves-; do n=$((n+1)); [ $n -lt 500 ] || break; sleep 0.01; done; "
        "kill -" +
        signal + " $pid; wait $pid; echo $?";
    const std::string status = shell(script);
    EXPECT_GT(std::stoi(status), 128) << status; // ended by the signal
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.mkv", "out.mkv"}));
    EXPECT_EQ(clitest::readFile(dir / "out.mkv"), "earlier output");
  }
}

} // namespace
