// The rgbcurves element in a pipeline of this process (appsrc ! rgbcurves ! appsink), against
// the effect driven directly through the host kit: each of its formats reaches the effect as
// the same bytes, a controller moves a parameter at each buffer's time, and a timeline
// refuses buffers that carry none.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hostkit/Host.h"

// GLib allocates a block in a library constructor and never frees it: not this program's.
// LeakSanitizer asks for this list (a build without it never calls it).
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n";
}

namespace {

// Rows of 17 pixels are 68 bytes at 4 bytes a pixel and 136 at 8, multiples of four, so frames
// stay tightly packed and the buffers can be compared whole.
constexpr int kWidth = 17, kHeight = 5;

// GoogleTest runs SetUp once, before the first test. The ASSERT matters: after a fatal failure
// here no test runs, where each would otherwise fail for want of the rgbcurves element.
class GstEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    GError *error = nullptr;
    GstPlugin *plugin = gst_plugin_load_file(GSTREAMER_PLUGIN_FILE, &error);
    ASSERT_NE(plugin, nullptr) << (error ? error->message : "no error given");
    // Only the reference returned by the load is dropped; the registry holds its own, so the
    // element can still be created by name.
    gst_object_unref(plugin);
  }
};
// Registered during static initialisation, before RUN_ALL_TESTS. GoogleTest owns the object and
// deletes it.
const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

// appsrc ! rgbcurves ! appsink, playing, with caps of kWidth x kHeight frames.
class Pipeline {
public:
  explicit Pipeline(const std::string &caps) {
    // format=time lets the buffers' timestamps count as stream times, and sync=false makes the
    // sink hand over each frame at once instead of waiting for the clock to reach its time.
    const std::string description = "appsrc name=source format=time caps=\"" + caps +
                                    "\" ! rgbcurves name=filter ! appsink name=sink sync=false";
    GError *error = nullptr;
    pipeline_ = gst_parse_launch(description.c_str(), &error);
    if (pipeline_ == nullptr)
      throw std::runtime_error(error ? error->message : "gst_parse_launch failed");
    // Each lookup by name returns a new reference, which the destructor gives back along with the
    // pipeline's own.
    source_ = gst_bin_get_by_name(GST_BIN(pipeline_), "source");
    filter_ = gst_bin_get_by_name(GST_BIN(pipeline_), "filter");
    sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
  }
  ~Pipeline() {
    // An element must be in the NULL state before its last reference goes; this also stops the
    // streaming threads.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    for (GstElement *element : {source_, filter_, sink_, pipeline_})
      gst_object_unref(element);
  }
  // A copy would release the same four references a second time.
  Pipeline(const Pipeline &) = delete;
  Pipeline &operator=(const Pipeline &) = delete;

  // Borrowed: the pointer is good only while this Pipeline lives, and the caller must not unref
  // it.
  GstElement *filter() const { return filter_; }
  void play() { gst_element_set_state(pipeline_, GST_STATE_PLAYING); }

  // The frame the element gives for these bytes at this time; empty when none came.
  std::vector<uint8_t> run(const std::vector<uint8_t> &bytes, GstClockTime time) {
    // The bytes are copied into the buffer, and the push below takes ownership of it, so neither
    // is released here.
    GstBuffer *buffer = gst_buffer_new_memdup(bytes.data(), bytes.size());
    GST_BUFFER_PTS(buffer) = time;
    gst_app_src_push_buffer(GST_APP_SRC(source_), buffer);
    // The wait is bounded, so a buffer the element refuses ends in an empty result and not in a
    // hang.
    GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 10 * GST_SECOND);
    if (sample == nullptr)
      return {};
    GstMapInfo map;
    gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ);
    // The mapped memory belongs to the sample's buffer, so the bytes are copied out before the
    // unmap and unref.
    std::vector<uint8_t> out(map.data, map.data + map.size);
    gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    gst_sample_unref(sample);
    return out;
  }

  // The text of the first error on the bus, or empty.
  std::string error() {
    GstBus *bus = gst_element_get_bus(pipeline_);
    // Waits up to five seconds, since the error is posted from a streaming thread. Popping removes
    // the message, along with the other kinds passed over on the way, so a second call does not
    // return the same error.
    GstMessage *message = gst_bus_timed_pop_filtered(bus, 5 * GST_SECOND, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (message == nullptr)
      return {};
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string text = error->message;
    g_error_free(error);
    gst_message_unref(message);
    return text;
  }

private:
  GstElement *pipeline_ = nullptr, *source_ = nullptr, *filter_ = nullptr, *sink_ = nullptr;
};

std::vector<uint8_t> randomBytes(size_t count, unsigned seed) {
  // The standard fixes mt19937's sequence, so a seed gives the same bytes on every run; each byte
  // is the low eight bits of one draw.
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t &byte : bytes)
    byte = uint8_t(generator());
  return bytes;
}

// Each pixel's four 16-bit words in the opposite order.
std::vector<uint8_t> reversedWords(std::vector<uint8_t> bytes) {
  // Word 0 trades places with word 3 and word 1 with word 2, while the two bytes inside a word
  // keep their order: bytes 0 1 2 3 4 5 6 7 become 6 7 4 5 2 3 0 1. Doing it twice restores the
  // input.
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8)
    for (int word = 0; word < 2; ++word) {
      std::swap(bytes[i + 2 * word], bytes[i + 6 - 2 * word]);
      std::swap(bytes[i + 2 * word + 1], bytes[i + 7 - 2 * word]);
    }
  return bytes;
}

// The effect's own rendering of a packed frame in format, with values set by symbol.
std::vector<uint8_t> reference(const std::vector<uint8_t> &input, PixelFormatCode format,
                               const std::vector<std::pair<std::string, double>> &values) {
  // The library is loaded once for all calls, but each call gets a fresh host, so values set for
  // one frame cannot reach the next.
  static const auto library = hostkit::EffectLibrary::load(RGBCURVES_EFFECT_PATH);
  hostkit::Host host(library);
  // The parameters must be defined before they can be found by symbol and set. EXPECT is used
  // because GoogleTest's ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(host.startUp(), 0);
  EXPECT_EQ(host.defineParameters(), 0);
  for (const auto &[symbol, value] : values)
    host.setValue(host.findParameter(symbol)->index, value);
  std::vector<uint8_t> output(input.size());
  const int32_t rowBytes = hostkit::packedRowBytes(kWidth, format);
  const hostkit::Frame in{const_cast<uint8_t *>(input.data()), rowBytes, kWidth, kHeight, format};
  const hostkit::Frame out{output.data(), rowBytes, kWidth, kHeight, format};
  EXPECT_EQ(host.render(in, out), 0);
  return output;
}

// One row of the format table: the caps offered to the element, beside the pixel format the
// reference rendering uses for the same bytes.
struct FormatCase {
  const char *caps;       // format and colorimetry
  PixelFormatCode format; // what the effect is handed
  int bytesPerPixel;
  bool reversed; // the element's channel order is the effect's reversed
};

// GoogleTest prints a failing case through this operator; without it the struct would show as raw
// bytes.
std::ostream &operator<<(std::ostream &stream, const FormatCase &format) {
  return stream << format.caps;
}

class ElementFormats : public ::testing::TestWithParam<FormatCase> {};

// Sends one random frame through the element and through reference() with equal settings, and asks
// for identical bytes.
TEST_P(ElementFormats, HandsTheEffectTheFrameItself) {
  const FormatCase &format = GetParam();
  Pipeline pipeline(std::string("video/x-raw,") + format.caps + ",width=" + std::to_string(kWidth) +
                    ",height=" + std::to_string(kHeight) + ",framerate=10/1");
  // A curve that moves every channel, and a qualifier that weighs them apart.
  g_object_set(pipeline.filter(), "master-point2-y", 190.0, "red-point1-y", 30.0,
               "saturation-start-threshold", 20.0, "saturation-start-softness", 15.0, nullptr);
  pipeline.play();
  const std::vector<uint8_t> input =
      randomBytes(size_t(kWidth) * kHeight * format.bytesPerPixel, 7);
  const std::vector<uint8_t> output = pipeline.run(input, 0);
  ASSERT_FALSE(output.empty()) << pipeline.error();

  // The same four settings as on the element, under the effect's symbols; the two lists must
  // change together. The property values are written 190.0 and not 190 because g_object_set is
  // variadic and does not convert an int to double.
  const std::vector<std::pair<std::string, double>> values = {{"MASTER_POINT2_Y", 190},
                                                              {"RED_POINT1_Y", 30},
                                                              {"SATURATION_START_THRESHOLD", 20},
                                                              {"SATURATION_START_SOFTNESS", 15}};
  std::vector<uint8_t> expected;
  // The effect sees the words in its own order, and its result is turned back to the element's
  // order before the comparison.
  if (format.reversed)
    expected = reversedWords(reference(reversedWords(input), format.format, values));
  else
    expected = reference(input, format.format, values);
  EXPECT_EQ(output, expected);
  // Guards against a pass-through: equal outputs would prove little if neither side had changed
  // the frame.
  EXPECT_NE(output, input);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ElementFormats,
    ::testing::Values(FormatCase{"format=BGRA", kPixelFormatBGRA_8, 4, false},
                      FormatCase{"format=BGRA64_LE", kPixelFormatBGRA_16, 8, false},
                      FormatCase{"format=VUYA,colorimetry=bt601", kPixelFormatVUYA601_8, 4, false},
                      FormatCase{"format=VUYA,colorimetry=bt709", kPixelFormatVUYA709_8, 4, false},
                      FormatCase{"format=AYUV64,colorimetry=bt601", kPixelFormatVUYA601_16, 8,
                                 true}),
    [](const auto &info) {
      // Test names may hold only letters, digits and underscores: "format=VUYA,colorimetry=bt601"
      // becomes "VUYA_colorimetry_bt601". Every caps string must therefore begin with "format=",
      // seven characters.
      std::string name = info.param.caps + 7; // after "format="
      for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
          c = '_';
      return name;
    });

TEST(ElementController, MovesAParameterAtEachBuffersTime) {
  Pipeline pipeline("video/x-raw,format=BGRA,width=" + std::to_string(kWidth) +
                    ",height=" + std::to_string(kHeight) + ",framerate=4/1");
  GstControlSource *source = gst_interpolation_control_source_new();
  g_object_set(source, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
  auto *timed = GST_TIMED_VALUE_CONTROL_SOURCE(source);
  // With linear interpolation the point runs from 0.2 * 255 = 51 to 0.9 * 255 = 229.5; frame 2, at
  // half a second, gets 0.55 * 255 = 140.25.
  gst_timed_value_control_source_set(timed, 0, 0.2);
  gst_timed_value_control_source_set(timed, GST_SECOND, 0.9);
  // The direct binding maps 0..1 onto the property's range, 0..255.
  GstControlBinding *binding =
      gst_direct_control_binding_new(GST_OBJECT(pipeline.filter()), "master-point2-y", source);
  // The filter takes over the binding, so it is not released here and stays usable as long as the
  // filter lives. The binding holds its own reference to the source; ours is dropped at the end.
  gst_object_add_control_binding(GST_OBJECT(pipeline.filter()), binding);
  pipeline.play();

  const std::vector<uint8_t> input = randomBytes(size_t(kWidth) * kHeight * 4, 11);
  std::vector<std::vector<uint8_t>> frames;
  // Five frames at 0, 250, 500, 750 and 1000 ms, so both control points are hit exactly.
  for (int frame = 0; frame <= 4; ++frame) {
    const GstClockTime time = frame * GST_SECOND / 4;
    // The expected value comes from the binding itself, not from a formula repeated here. The
    // GValue is newly allocated, so it is both unset and freed.
    GValue *moved = gst_control_binding_get_value(binding, time);
    ASSERT_NE(moved, nullptr);
    const double pointY = g_value_get_double(moved);
    g_value_unset(moved);
    g_free(moved);

    frames.push_back(pipeline.run(input, time));
    ASSERT_FALSE(frames.back().empty()) << pipeline.error();
    EXPECT_EQ(frames.back(), reference(input, kPixelFormatBGRA_8, {{"MASTER_POINT2_Y", pointY}}))
        << "frame " << frame << ", MASTER_POINT2_Y " << pointY;
  }
  // Every frame has the same input, so a difference can come only from the moved parameter.
  EXPECT_NE(frames.front(), frames.back());
  gst_object_unref(source);
}

TEST(ElementTimeline, RefusesABufferWithoutATime) {
  Pipeline pipeline("video/x-raw,format=BGRA,width=" + std::to_string(kWidth) +
                    ",height=" + std::to_string(kHeight) + ",framerate=10/1");
  // The process id keeps test runs at the same time from sharing the file.
  const std::filesystem::path timeline =
      std::filesystem::temp_directory_path() /
      ("gst-element-timeline-" + std::to_string(getpid()) + ".json");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // element is given its path.
  std::ofstream(timeline) << R"({ "version": 1, "keyframes": [ { "time": 0, "look": "warm-skin" },
                                     { "time": 1, "look": "s-curve" } ] })";
  g_object_set(pipeline.filter(), "timeline", timeline.c_str(), nullptr);
  pipeline.play();
  EXPECT_TRUE(
      pipeline.run(randomBytes(size_t(kWidth) * kHeight * 4, 3), GST_CLOCK_TIME_NONE).empty());
  // Kept in a variable because error() takes the message off the bus, and both the check and its
  // failure text need it.
  const std::string error = pipeline.error();
  EXPECT_NE(error.find("without a time"), std::string::npos) << error;
  std::filesystem::remove(timeline);
}

} // namespace
