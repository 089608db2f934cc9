// The frei0r plug-in driven in-process the way frei0r hosts drive it, checked against the
// host kit rendering the same frames directly.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <frei0r.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hostkit/Host.h"
#include "presets/Presets.h"

namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<uint32_t>;

// The plug-in's functions, looked up by name as hosts do.
struct Plugin {
  void *handle = nullptr;
  decltype(&f0r_init) init = nullptr;
  decltype(&f0r_deinit) deinit = nullptr;
  decltype(&f0r_get_plugin_info) pluginInfo = nullptr;
  decltype(&f0r_get_param_info) paramInfo = nullptr;
  decltype(&f0r_construct) construct = nullptr;
  decltype(&f0r_destruct) destruct = nullptr;
  decltype(&f0r_set_param_value) setParam = nullptr;
  decltype(&f0r_get_param_value) getParam = nullptr;
  decltype(&f0r_update) update = nullptr;
  decltype(&f0r_update2) update2 = nullptr;

  // GoogleTest builds a new fixture for each test, so the plug-in is opened and its symbols looked
  // up once per test. A failed load throws here, before a test could call through a null pointer.
  Plugin() {
    // RTLD_NOW makes an unresolved function fail at this call instead of in the middle of a test,
    // and RTLD_LOCAL keeps the plug-in's symbols from serving later lookups by other libraries.
    handle = dlopen(FREI0R_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
      throw std::runtime_error(dlerror());
    resolve(init, "f0r_init");
    resolve(deinit, "f0r_deinit");
    resolve(pluginInfo, "f0r_get_plugin_info");
    resolve(paramInfo, "f0r_get_param_info");
    resolve(construct, "f0r_construct");
    resolve(destruct, "f0r_destruct");
    resolve(setParam, "f0r_set_param_value");
    resolve(getParam, "f0r_get_param_value");
    resolve(update, "f0r_update");
    resolve(update2, "f0r_update2");
  }
  ~Plugin() { dlclose(handle); }

  // F is deduced from the field, whose type comes from the declaration in frei0r.h, so the cast
  // cannot drift from the header. Only the name string has to be kept in step by hand.
  template <typename F> void resolve(F &function, const char *name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (function == nullptr)
      throw std::runtime_error(std::string("no symbol ") + name);
  }

  // frei0r passes a text as the address of a char pointer. The pointer is into the caller's
  // string, often a temporary, so the tests count on the plug-in keeping a copy of its own once
  // the call returns.
  void set(f0r_instance_t instance, int index, const std::string &text) const {
    const char *value = text.c_str();
    setParam(instance, const_cast<char **>(&value), index);
  }
  std::string get(f0r_instance_t instance, int index) const {
    char *value = nullptr;
    getParam(instance, &value, index);
    return value ? value : "<null>";
  }
  Pixels run(f0r_instance_t instance, const Pixels &in) const {
    // The fill value makes pixels that the plug-in leaves unwritten show up as differences. The
    // frame must have exactly the width times height the instance was constructed with, since
    // update is given no size.
    Pixels out(in.size(), 0xdeadbeef);
    update(instance, 0.0, in.data(), out.data());
    return out;
  }
};

// The same seed gives the same frame on every run, so a failure can be repeated. Each draw is 32
// bits wide, so alpha is random too.
Pixels randomFrame(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Pixels frame(size_t(width) * size_t(height));
  for (auto &pixel : frame)
    pixel = random();
  return frame;
}

// Exchanges the lowest and third bytes and leaves green and alpha alone: 0x44332211 keeps
// 0x44002200, gains 0x00110000 and 0x00000033, and becomes 0x44112233. Applying it twice gives the
// pixel back, so it serves both directions.
uint32_t swapRedBlue(uint32_t pixel) {
  return (pixel & 0xff00ff00u) | ((pixel & 0xffu) << 16) | ((pixel >> 16) & 0xffu);
}

// What the host kit gives for the same RGBA frame, preset and set list.
Pixels reference(const Pixels &rgba, int width, int height, const std::string &preset,
                 const std::string &setList) {
  // The effect is loaded on the first call and shared by later ones, while each call makes a new
  // Host, so no parameter carries over from one reference to the next.
  static const auto library = hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH);
  hostkit::Host host(library);
  EXPECT_EQ(host.startUp(), 0);
  EXPECT_EQ(host.defineParameters(), 0);
  // The set list goes on after the preset, so it has the last word on a parameter that both of
  // them touch.
  if (!preset.empty())
    presets::apply(presets::readPresetFile(preset, host.parameters()), host);
  if (!setList.empty())
    presets::apply(presets::parseSetList(setList, host.parameters()), host);
  // The host kit is given BGRA frames, so red and blue are exchanged on the way in and again on
  // the way out. Rows are packed, width * 4 bytes each.
  Pixels bgra(rgba.size()), out(rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i)
    bgra[i] = swapRedBlue(rgba[i]);
  const hostkit::Frame input{bgra.data(), width * 4, width, height, kPixelFormatBGRA_8};
  const hostkit::Frame output{out.data(), width * 4, width, height, kPixelFormatBGRA_8};
  // An ASSERT macro returns from the function without a value, which a function returning Pixels
  // cannot do, so failures here are recorded with EXPECT and the caller's comparison goes on.
  EXPECT_EQ(host.render(input, output), 0);
  for (auto &pixel : out)
    pixel = swapRedBlue(pixel);
  return out;
}

// Everything written to stderr while it lives.
class StderrCapture {
public:
  // Redirects file descriptor 2 itself, not just the stdio stream, so messages from the plug-in
  // are caught however it writes them. The flush first sends text already buffered to the old
  // target, and mode "w" empties what an earlier capture left in the file.
  StderrCapture() : path_(fs::path(testing::TempDir()) / ("stderr-" + std::to_string(getpid()))) {
    std::fflush(stderr);
    saved_ = dup(2);
    std::FILE *file = std::fopen(path_.c_str(), "w");
    // Descriptor 2 now refers to the open file on its own, so closing the stream below does not
    // end the redirection.
    dup2(fileno(file), 2);
    std::fclose(file);
  }
  // Puts stderr back even when a failed ASSERT leaves the test before it calls finish.
  ~StderrCapture() { finish(); }
  // Restores stderr before reading the file. The value -1 in saved_ marks that as done, so the
  // destructor's later call, after a test has already called finish, only reads the file again.
  std::string finish() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    std::ifstream in(path_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

private:
  fs::path path_;
  int saved_ = -1;
};

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa". With "\n" it gives the number of finished lines.
int countOf(const std::string &text, const std::string &part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Gives each test a loaded and initialised plug-in, a folder of its own and two preset files.
// Tests destroy the instances they make before TearDown calls deinit and the Plugin member closes
// the library.
class Frei0rPluginTest : public testing::Test {
protected:
  void SetUp() override {
    // Some tests leave RGBCURVES_THREADS set, and the shell may set either variable, so both are
    // cleared before init.
    unsetenv("RGBCURVES_EFFECT");
    unsetenv("RGBCURVES_THREADS");
    // The process id and the test's name keep tests that run at the same time in separate
    // processes out of each other's files.
    folder_ = fs::path(testing::TempDir()) /
              ("frei0r-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    // This preset shapes all four curves, while the cool one below leaves red and green out, so
    // the two give different looks.
    warm_ = writeFile("warm.json", R"({"version": 1, "curves": {
        "master": [[0, 0], [64, 80], [192, 210], [255, 255]],
        "red": [[0, 10], [128, 150], [255, 245]],
        "green": [[0, 0], [128, 120], [255, 255]],
        "blue": [[0, 20], [255, 230]]}})");
    cool_ = writeFile("cool.json", R"({"version": 1, "curves": {
        "master": [[0, 16], [255, 235]],
        "blue": [[0, 0], [100, 140], [255, 255]]}})");
    ASSERT_EQ(plugin_.init(), 1);
  }
  // Runs before the Plugin member is destroyed, so deinit is called while the library is still
  // open. Some tests have called deinit themselves by now, so the plug-in has to bear a further
  // call.
  void TearDown() override {
    plugin_.deinit();
    fs::remove_all(folder_);
  }

  std::string writeFile(const std::string &name, const std::string &text) {
    const fs::path path = folder_ / name;
    // The temporary stream is flushed and closed at the end of this statement, so the text is in
    // the file before its path is handed out. An existing file of that name is overwritten.
    std::ofstream(path) << text;
    return path.string();
  }

  // Constructs an instance with the given texts; destroyed by the fixture's owner.
  f0r_instance_t instance(int width, int height, const std::string &preset,
                          const std::string &setList) {
    f0r_instance_t made = plugin_.construct(width, height);
    EXPECT_NE(made, nullptr);
    // Index 0 is the preset and index 1 the set list, the order in which the plug-in reports its
    // parameters.
    plugin_.set(made, 0, preset);
    plugin_.set(made, 1, setList);
    return made;
  }

  Plugin plugin_;
  fs::path folder_;
  std::string warm_, cool_;
};

TEST_F(Frei0rPluginTest, DescribesItselfAsAnRgbaFilterWithTextAndNumericParameters) {
  f0r_plugin_info_t info{};
  plugin_.pluginInfo(&info);
  EXPECT_STREQ(info.name, "rgbcurves");
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.frei0r_version, 1);
  EXPECT_EQ(info.num_params, 11);
  ASSERT_NE(info.author, nullptr);
  ASSERT_NE(info.explanation, nullptr);
  EXPECT_GT(std::string(info.author).size(), 0u);
  EXPECT_GT(info.major_version, 0);

  // Two texts, then the sliders hosts keyframe themselves and the strength, all 0..1.
  const char *names[] = {"preset",     "set",      "split_position",   "hue_offset",
                         "hue_start",  "hue_end",  "saturation_start", "saturation_end",
                         "luma_start", "luma_end", "strength"};
  for (int index = 0; index < 11; ++index) {
    f0r_param_info_t param{};
    plugin_.paramInfo(&param, index);
    EXPECT_STREQ(param.name, names[index]);
    EXPECT_EQ(param.type, index < 2 ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE);
    EXPECT_NE(param.explanation, nullptr);
  }
  // Tries 0 x 8 and then 8 x 0, so each dimension is shown to be refused on its own, with a null
  // instance.
  for (unsigned size : {0u, 1u})
    EXPECT_EQ(plugin_.construct(size == 0 ? 0 : 8, size == 0 ? 8 : 0), nullptr);
}

// The second instance is there to show that a text set on the first does not appear in it.
TEST_F(Frei0rPluginTest, ParameterValuesAreAlwaysValidStringsOfTheInstance) {
  f0r_instance_t a = plugin_.construct(8, 8);
  f0r_instance_t b = plugin_.construct(8, 8);
  EXPECT_EQ(plugin_.get(a, 0), "");
  EXPECT_EQ(plugin_.get(a, 1), "");
  EXPECT_EQ(plugin_.get(a, 99), ""); // no such parameter: still a string
  plugin_.set(a, 0, warm_);
  plugin_.set(a, 1, "SOFTEN:0");
  EXPECT_EQ(plugin_.get(a, 0), warm_);
  EXPECT_EQ(plugin_.get(a, 1), "SOFTEN:0");
  EXPECT_EQ(plugin_.get(b, 0), "");
  // Setting a null pointer must clear the text, not leave "SOFTEN:0" in place or make the next get
  // return null.
  char *none = nullptr;
  plugin_.setParam(a, &none, 1);
  EXPECT_EQ(plugin_.get(a, 1), "");
  plugin_.destruct(a);
  plugin_.destruct(b);
}

struct SizeCase {
  int width, height;
  const char *setList;
};

TEST_F(Frei0rPluginTest, MatchesTheHostKitAtAnyFrameSize) {
  // The sizes run from a single pixel to odd widths and heights. The set lists use both "=" and
  // ":" between name and value, once within the same list.
  const SizeCase cases[] = {
      {1, 1, ""},
      {7, 3, "MASTER_POINT2_X=100;MASTER_POINT2_Y:60"},
      {33, 17, ""},
      {64, 48, "SHOW_SPLIT_VIEW=on;SPLIT_VIEW_PERCENT:40"},
      {5, 41, "VIEW_MODE=2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.setList);
    // The seed is derived from the size, so the cases get different noise: 7 x 3 gives 7 * 31 + 3
    // = 220.
    const Pixels in = randomFrame(c.width, c.height, unsigned(c.width * 31 + c.height));
    f0r_instance_t made = instance(c.width, c.height, warm_, c.setList);
    const Pixels expected = reference(in, c.width, c.height, warm_, c.setList);
    ASSERT_NE(expected, in) << "the look must change the frame for the test to mean anything";
    EXPECT_EQ(plugin_.run(made, in), expected);

    Pixels out(in.size());
    // A filter has one input, so the second and third frames of f0r_update2 are null.
    plugin_.update2(made, 0.0, in.data(), nullptr, nullptr, out.data());
    EXPECT_EQ(out, expected) << "f0r_update2";
    Pixels inPlace = in;
    plugin_.update(made, 0.0, inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, expected) << "in and out as one buffer";
    plugin_.destruct(made);
  }
}

// Several threads update one instance while another sets its texts back and forth: every
// frame is rendered whole with one look or the other, on frames large enough to be cut into
// bands for the instance's threads.
TEST_F(Frei0rPluginTest, ConcurrentUpdatesOfOneInstanceWhileItsTextsChange) {
  // Two bands a frame, and threads enough that each of the four frames at once gets a helper.
  const int width = 640, height = 420, threadCount = 4, framesEach = 8;
  // The second look differs from the first in its curves and in the split view, so a frame made
  // partly with each should match neither reference.
  const std::string looks[2] = {"RED_POINT2_Y=90", "MASTER_POINT2_Y:40;SHOW_SPLIT_VIEW=on"};
  setenv("RGBCURVES_THREADS", "8", 1);
  // At 640 x 420 a frame has 268800 pixels, just over twice 2^17 (262144), which is where the two
  // bands come from.
  f0r_instance_t shared = instance(width, height, warm_, looks[0]);
  std::vector<Pixels> inputs, expected[2];
  // All references are rendered before the threads start, so the workers only compare against data
  // that no longer changes.
  for (int i = 0; i < threadCount; ++i) {
    inputs.push_back(randomFrame(width, height, 100u + unsigned(i)));
    for (int look = 0; look < 2; ++look)
      expected[look].push_back(reference(inputs.back(), width, height, warm_, looks[look]));
  }
  // Workers count mismatches here and the main thread checks the sum once. The running count
  // starts at its full value before any thread exists, so the setter cannot see zero too early.
  std::atomic<int> mismatches{0}, running{threadCount};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([&, t] {
      for (int frame = 0; frame < framesEach; ++frame) {
        const Pixels out = plugin_.run(shared, inputs[size_t(t)]);
        // Either look is accepted, since the setter may change the text at any moment, but the
        // whole frame must match one of them.
        if (out != expected[0][size_t(t)] && out != expected[1][size_t(t)])
          ++mismatches;
      }
      --running;
    });
  // Alternates the two texts until the last worker has finished, so changes can fall on any of the
  // frames. The yield lets the workers get on between changes.
  std::thread setter([&] {
    for (int round = 0; running > 0; ++round) {
      plugin_.set(shared, 1, looks[round % 2]);
      std::this_thread::yield();
    }
  });
  // All threads are joined before the instance is destroyed, as they use it and this function's
  // locals by reference.
  for (auto &thread : threads)
    thread.join();
  setter.join();
  EXPECT_EQ(mismatches.load(), 0);
  plugin_.destruct(shared);
}

// Linux lists one directory per thread of the process in /proc/self/task, the main thread
// included, so callers compare with a count taken earlier.
int threadsOfThisProcess() {
  return int(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

struct BandCase {
  const char *label;
  int width, height;
  const char *setList;
  bool cut; // whether the rows are independent, so the frame is shared out in bands
};

// Cut into bands on any number of threads, a frame equals the host kit's render of it whole,
// in place too; frames whose rows depend on other rows are rendered whole on one thread.
// The frames make 2 to 4 bands of uneven heights (a band has at least 2^17 pixels).
TEST_F(Frei0rPluginTest, BandsOnThreadsGiveTheBytesOfOneRender) {
  // With 2^17 = 131072 pixels to a band at least, 700 x 400 = 280000 pixels make 2 bands, 515 x
  // 777 = 400155 make 3 and 1031 x 521 = 537151 make 4.
  const BandCase cases[] = {
      {"curves", 700, 400, "", true},
      {"qualifier, mask view", 1031, 521,
       "SHOW_MASK=on;HUE_START_THRESHOLD=20;HUE_END_THRESHOLD=60;HUE_START_SOFTNESS=10;"
       "LUMA_END_THRESHOLD=80;LUMA_END_SOFTNESS=15;EDGE_THINNING=-20",
       true},
      {"luma view", 515, 777, "VIEW_MODE=2", true},
      {"split into columns", 600, 450,
       "SHOW_SPLIT_VIEW=on;SPLIT_VIEW_LAYOUT=2;SPLIT_VIEW_PERCENT=37", true},
      {"split into rows", 600, 450, "SHOW_SPLIT_VIEW=on;SPLIT_VIEW_PERCENT=37", false},
      {"soften", 600, 450, "SATURATION_START_THRESHOLD=30;SOFTEN=3", false},
  };
  for (const auto &c : cases) {
    const Pixels in = randomFrame(c.width, c.height, unsigned(c.width + c.height));
    const Pixels expected = reference(in, c.width, c.height, warm_, c.setList);
    // The counts cover no helpers at all, fewer threads than bands, and more threads than any of
    // these frames has bands.
    for (const char *threads : {"1", "2", "5", "15"}) {
      SCOPED_TRACE(std::string(c.label) + ", " + threads + " threads");
      setenv("RGBCURVES_THREADS", threads, 1);
      // Counted after the reference render and before the instance is made, so threads of the host
      // kit are not taken for the plug-in's.
      const int before = threadsOfThisProcess();
      f0r_instance_t made = instance(c.width, c.height, warm_, c.setList);
      EXPECT_EQ(plugin_.run(made, in), expected);
      const int started = threadsOfThisProcess() - before;
      // The calling thread does a share of the work, so 5 threads mean 4 started. Uncut frames
      // expect 0 even when 15 are allowed, so constructing an instance must not start threads by
      // itself.
      EXPECT_EQ(started, c.cut ? std::atoi(threads) - 1 : 0);
      Pixels inPlace = in;
      plugin_.update(made, 0.0, inPlace.data(), inPlace.data());
      EXPECT_EQ(inPlace, expected) << "in and out as one buffer";
      plugin_.destruct(made);
      // The count is read straight after destruct, so the threads must have ended by the time it
      // returns.
      EXPECT_EQ(threadsOfThisProcess(), before) << "the instance's threads end with it";
    }
  }
}

// A host that chains many instances (an editor's effect stack, a filter graph) gets one pool
// of threads for the process, not one per instance: 64 instances of 5 threads each, every one
// rendering a frame of several bands, start 4 threads in all, which end with the last
// instance.
TEST_F(Frei0rPluginTest, ChainedInstancesShareOnePoolOfThreads) {
  setenv("RGBCURVES_THREADS", "5", 1);
  const int width = 700, height = 400;
  const Pixels in = randomFrame(width, height, 64);
  const Pixels expected = reference(in, width, height, warm_, "");
  const int before = threadsOfThisProcess();
  std::vector<f0r_instance_t> chain;
  // All 64 instances are alive before the first one renders, so a pool for each would show as 64 *
  // 4 = 256 threads instead of 4.
  for (int i = 0; i < 64; ++i)
    chain.push_back(instance(width, height, warm_, ""));
  for (f0r_instance_t made : chain)
    EXPECT_EQ(plugin_.run(made, in), expected);
  EXPECT_EQ(threadsOfThisProcess() - before, 4);
  for (f0r_instance_t made : chain)
    plugin_.destruct(made);
  EXPECT_EQ(threadsOfThisProcess(), before);
  unsetenv("RGBCURVES_THREADS");
}

// Looks of curves alone render the RGBA rows as they come, the red and blue curves exchanged
// for the effect: over every 8-bit colour (alpha at random) the bytes equal the host kit's
// render of the swapped frame. (Looks that weigh the channels keep the swaps; the band test
// covers them.)
TEST_F(Frei0rPluginTest, CurvesAloneGiveTheBytesOfTheSwappedRenderForEveryColour) {
  // 4096 * 4096 is 2^24, one pixel for each 24-bit colour.
  const int width = 4096, height = 4096;
  Pixels in(size_t(width) * height);
  std::mt19937 random(8);
  // The index stays below 2^24 and so fills just the three colour bytes, leaving the top byte free
  // for the random alpha.
  for (uint32_t colour = 0; colour < in.size(); ++colour)
    in[colour] = colour | (random() & 0xff000000u);
  const char *looks[] = {"", "SHOW_SPLIT_VIEW=on;SPLIT_VIEW_LAYOUT=2;SPLIT_VIEW_PERCENT=60"};
  for (const char *look : looks) {
    SCOPED_TRACE(look);
    f0r_instance_t made = instance(width, height, warm_, look);
    const Pixels out = plugin_.run(made, in);
    const Pixels expected = reference(in, width, height, warm_, look);
    // Counting the differences makes a failure say how many colours are wrong; each comparison
    // adds 0 or 1.
    size_t differing = 0;
    for (size_t i = 0; i < out.size(); ++i)
      differing += out[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    plugin_.destruct(made);
  }
}

TEST_F(Frei0rPluginTest, ThreadCountThatIsNoWholeNumberInRangeIsReportedOnce) {
  const int width = 200, height = 170;
  const Pixels in = randomFrame(width, height, 21);
  const Pixels expected = reference(in, width, height, warm_, "");
  // 0 and 65 lie just outside the range, while "2x" and " 3" are texts that a lenient parser such
  // as atoi would read as 2 and 3.
  for (const char *bad : {"0", "65", "four", "2x", "-1", " 3"}) {
    SCOPED_TRACE(bad);
    setenv("RGBCURVES_THREADS", bad, 1);
    StderrCapture capture;
    f0r_instance_t first = instance(width, height, warm_, "");
    f0r_instance_t second = instance(width, height, warm_, "");
    EXPECT_EQ(plugin_.run(first, in), expected);
    EXPECT_EQ(plugin_.run(second, in), expected);
    const std::string messages = capture.finish();
    // Two instances each render a frame, yet one line is expected for both. The next value in the
    // list must be reported afresh.
    EXPECT_EQ(countOf(messages, "\n"), 1) << messages;
    EXPECT_NE(messages.find("RGBCURVES_THREADS='" + std::string(bad) +
                            "' is not a whole number from 1 to 64"),
              std::string::npos)
        << messages;
    plugin_.destruct(first);
    plugin_.destruct(second);
  }
}

TEST_F(Frei0rPluginTest, InstancesWithDifferentPresetsStayIndependent) {
  const int width = 16, height = 8;
  const Pixels in = randomFrame(width, height, 7);
  f0r_instance_t warm = instance(width, height, warm_, "");
  f0r_instance_t cool = instance(width, height, cool_, "");
  const Pixels warmExpected = reference(in, width, height, warm_, "");
  const Pixels coolExpected = reference(in, width, height, cool_, "");
  ASSERT_NE(warmExpected, coolExpected);
  // The instances take turns over several rounds, so anything one render left behind for the other
  // would show.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(plugin_.run(warm, in), warmExpected);
    EXPECT_EQ(plugin_.run(cool, in), coolExpected);
  }
  plugin_.destruct(warm);
  plugin_.destruct(cool);
}

TEST_F(Frei0rPluginTest, InitAndDeinitMayComeAgainWhileInstancesLive) {
  const int width = 12, height = 4;
  const Pixels in = randomFrame(width, height, 3);
  const Pixels expected = reference(in, width, height, warm_, "");
  f0r_instance_t made = instance(width, height, warm_, "");
  EXPECT_EQ(plugin_.run(made, in), expected);
  for (int round = 0; round < 3; ++round) {
    // In the first round this matches the init of SetUp, so no init is outstanding, yet the live
    // instance must still render.
    plugin_.deinit();
    EXPECT_EQ(plugin_.run(made, in), expected);
    EXPECT_EQ(plugin_.init(), 1);
    EXPECT_EQ(plugin_.init(), 1);
  }
  // With SetUp's call there have been seven inits and, after this, four deinits. An instance
  // constructed now must work although the calls do not balance.
  plugin_.deinit();
  f0r_instance_t later = instance(width, height, warm_, "");
  EXPECT_EQ(plugin_.run(later, in), expected);
  plugin_.destruct(made);
  plugin_.destruct(later);
}

// A change of text takes effect at the next frame; the same text again is not read again,
// while a preset file is read again when it changed on disk and its text is set anew.
TEST_F(Frei0rPluginTest, TextIsParsedAgainOnlyWhenItChanges) {
  const int width = 10, height = 6;
  const Pixels in = randomFrame(width, height, 11);
  const std::string preset =
      writeFile("changing.json", R"({"curves": {"master": [[0, 40], [255, 200]]}})");
  const Pixels before = reference(in, width, height, preset, "");
  f0r_instance_t made = instance(width, height, preset, "");
  EXPECT_EQ(plugin_.run(made, in), before);

  writeFile("changing.json", R"({"curves": {"master": [[0, 0], [128, 30], [255, 255]]}})");
  // Moves the time well past the old one, so the change can be seen even if both writes fell
  // within one tick of the file system's clock.
  fs::last_write_time(preset, fs::last_write_time(preset) + std::chrono::seconds(2));
  // The reference reads the preset file anew on every call, so it already has the new curves while
  // the instance should still show the old ones.
  const Pixels after = reference(in, width, height, preset, "");
  ASSERT_NE(before, after);
  plugin_.set(made, 0, preset); // the same text, as melt sets it before every frame
  EXPECT_EQ(plugin_.run(made, in), before);

  // A frame is rendered with the empty text before the preset returns, so setting the same path
  // again is a real change and the file has to be read again.
  plugin_.set(made, 0, "");
  EXPECT_EQ(plugin_.run(made, in), reference(in, width, height, "", ""));
  plugin_.set(made, 0, preset);
  EXPECT_EQ(plugin_.run(made, in), after);
  plugin_.set(made, 1, "MASTER_POINT2_Y=90");
  EXPECT_EQ(plugin_.run(made, in), reference(in, width, height, preset, "MASTER_POINT2_Y=90"));
  plugin_.destruct(made);
}

struct BadInputCase {
  const char *label;
  const char *preset; // "@name" is a file of the fixture's folder
  const char *setList;
  const char *named; // what the message must name
};

TEST_F(Frei0rPluginTest, BadInputPassesFramesThroughAndSaysSoOnce) {
  writeFile("broken.json", "{ \"curves\": ");
  // Files that once took the host down: a nesting whose message was built recursively, a
  // FIFO that blocked the open, a device that never ends.
  writeFile("deep.json", std::string(100000, '[') + std::string(100000, ']'));
  // Nothing ever opens the FIFO for writing, so an ordinary blocking open for reading would hang
  // the test here.
  ASSERT_EQ(mkfifo((folder_ / "fifo.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder_ / "zero.acv");
  const BadInputCase cases[] = {
      {"missing preset", "@absent.json", "", "absent.json"},
      {"malformed preset", "@broken.json", "", "broken.json"},
      {"deeply nested preset", "@deep.json", "", "nested more than 32 deep"},
      {"FIFO for a preset", "@fifo.json", "", "it is a FIFO"},
      {"endless device for a preset", "@zero.acv", "", "it is a character device"},
      {"unknown name", "", "MASTER_POINT2_X=10;NO_SUCH_PARAMETER=1", "NO_SUCH_PARAMETER"},
      {"out-of-range value", "", "MASTER_POINT2_Y:300", "300"},
      {"bad value after a good preset", "@warm.json", "SHOW_SPLIT_VIEW=maybe", "maybe"},
  };
  const int width = 9, height = 5;
  const Pixels in = randomFrame(width, height, 5);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    std::string preset = c.preset;
    // "@deep.json" becomes the path of deep.json in the fixture's folder, which is not known when
    // the table is written. An empty preset stays empty.
    if (!preset.empty() && preset[0] == '@')
      preset = (folder_ / preset.substr(1)).string();
    StderrCapture capture;
    f0r_instance_t first = instance(width, height, preset, c.setList);
    f0r_instance_t second = instance(width, height, preset, c.setList);
    // Both instances render three frames, so the single message must hold across instances as well
    // as frames. In the case with a good preset the frame must still come out untouched, not with
    // the preset alone applied.
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(plugin_.run(first, in), in);
      EXPECT_EQ(plugin_.run(second, in), in);
    }
    const std::string messages = capture.finish();
    // One prefix and one newline together mean the whole report is a single line.
    EXPECT_EQ(countOf(messages, "rgbcurves (frei0r)"), 1) << messages;
    EXPECT_EQ(countOf(messages, "\n"), 1) << messages;
    EXPECT_NE(messages.find(c.named), std::string::npos) << messages;
    EXPECT_NE(messages.find("pass through unchanged"), std::string::npos) << messages;

    // Mended text renders again.
    plugin_.set(first, 0, warm_);
    // Either text can be the bad one, depending on the case, so both are replaced.
    plugin_.set(first, 1, "");
    EXPECT_EQ(plugin_.run(first, in), reference(in, width, height, warm_, ""));
    plugin_.destruct(first);
    plugin_.destruct(second);
  }
}

TEST_F(Frei0rPluginTest, MissingEffectPassesFramesThroughAndNamesThePath) {
  const int width = 8, height = 2;
  const Pixels in = randomFrame(width, height, 9);
  // Made and rendered while the effect can still be found, so that it holds a loaded effect when
  // the variable changes below.
  f0r_instance_t loaded = instance(width, height, warm_, "");
  const Pixels expected = reference(in, width, height, warm_, "");
  EXPECT_EQ(plugin_.run(loaded, in), expected);

  const std::string absent = (folder_ / "nowhere" / "HXFilterRGBCurves.so").string();
  setenv("RGBCURVES_EFFECT", absent.c_str(), 1);
  // The test relies on deinit, after each change of the variable, to make the next instance look
  // for the effect again. The older instance stays alive across it.
  plugin_.deinit();
  StderrCapture capture;
  f0r_instance_t orphan = instance(width, height, warm_, "");
  // A missing effect must not make construct fail; the host gets an instance whose frames come out
  // as they went in.
  ASSERT_NE(orphan, nullptr);
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_EQ(plugin_.run(orphan, in), in);
  EXPECT_EQ(plugin_.run(loaded, in), expected) << "an instance keeps the effect it had";
  const std::string messages = capture.finish();
  EXPECT_EQ(countOf(messages, "rgbcurves (frei0r)"), 1) << messages;
  EXPECT_NE(messages.find(absent), std::string::npos) << messages;
  EXPECT_NE(messages.find("RGBCURVES_EFFECT"), std::string::npos) << messages;

  unsetenv("RGBCURVES_EFFECT");
  plugin_.deinit();
  // Once the variable is gone, a new instance must find the effect again, so the earlier failure
  // may not be remembered for good.
  f0r_instance_t found = instance(width, height, warm_, "");
  EXPECT_EQ(plugin_.run(found, in), expected);
  for (f0r_instance_t made : {loaded, orphan, found})
    plugin_.destruct(made);
}

} // namespace
