/*
 * Grades video frames in a GStreamer pipeline by connecting a video filter's callbacks to a
 * FrameGrader that each instance owns. Property writes go to the grader; start() prepares it,
 * setInfo() records the negotiated format, pixel aspect and frame rate, and for each buffer
 * beforeTransform() updates controlled properties before transformFrame() renders.
 * transformFrame() relies on what setInfo() stored, so the caps have to be settled before the
 * first frame. Exceptions from starting and rendering become element errors here, since they must
 * not unwind into GStreamer's C code.
 */
#include "adapters/gstreamer/RgbCurvesElement.h"

#include <gst/video/video.h>

#include <exception>
#include <vector>

#include "adapters/gstreamer/FrameFormats.h"
#include "adapters/gstreamer/FrameGrader.h"
#include "adapters/gstreamer/ParameterProperties.h"

GST_DEBUG_CATEGORY_STATIC(rgb_curves_debug);
#define GST_CAT_DEFAULT rgb_curves_debug

using gstreamer_adapter::FrameGrader;
using gstreamer_adapter::LookText;

namespace {

// GObject reserves property id 0, so the ids begin at 1. kFirstParameterProperty stays last: the
// effect's parameters take the ids from it upwards, here from 4.
enum : guint { kLookProperty = 1, kPresetProperty, kTimelineProperty, kFirstParameterProperty };

// The element's C++ side, owned by the instance.
struct ElementState {
  FrameGrader grader;
  // 0 means no usable format; setInfo() refuses the caps when it gets that.
  PixelFormatCode format = 0;
  bool reversesChannels = false;
  HostRatio pixelAspect{1, 1};
  // Frames per second, or 0 when the caps give no fixed rate.
  double frameRate = 0;
  std::vector<uint8_t> scratch; // AYUV64 rows in the effect's channel order
};

// Filled once, when the class is made: the parameter behind each parameter property.
std::vector<gstreamer_adapter::ParameterProperty> &parameterProperties() {
  static std::vector<gstreamer_adapter::ParameterProperty> properties;
  return properties;
}

const gstreamer_adapter::ParameterProperty *parameterProperty(guint id) {
  const auto &properties = parameterProperties();
  // id is unsigned, so a smaller id is turned away before the subtraction could wrap. With 10
  // parameter properties, ids 4 to 13 pass and 14 gives nullptr.
  if (id < kFirstParameterProperty || id - kFirstParameterProperty >= properties.size())
    return nullptr;
  return &properties[id - kFirstParameterProperty];
}

} // namespace

struct _GstRgbCurves {
  // The parent has to be the first member, because GObject casts the same pointer between the
  // instance and its parent types.
  GstVideoFilter parent;
  // GObject allocates the instance as plain memory and runs no C++ constructors, so the C++
  // members sit behind a pointer: made in gst_rgb_curves_init(), deleted in finalize().
  ElementState *state;
};

// Also defines gst_rgb_curves_parent_class, which finalize() needs to chain up, and declares the
// class_init and init functions defined at the end.
G_DEFINE_TYPE(GstRgbCurves, gst_rgb_curves, GST_TYPE_VIDEO_FILTER)

namespace {

ElementState &stateOf(gpointer object) {
  return *GST_RGB_CURVES(object)->state;
}

void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *spec) {
  FrameGrader &grader = stateOf(object).grader;
  switch (id) {
  case kLookProperty:
    grader.setText(LookText::Look, g_value_get_string(value));
    return;
  case kPresetProperty:
    grader.setText(LookText::Preset, g_value_get_string(value));
    return;
  case kTimelineProperty:
    grader.setText(LookText::Timeline, g_value_get_string(value));
    return;
  default:
    // How many parameter ids there are depends on the loaded effect, so they cannot be case labels
    // and are looked up instead. An id that is not found changes nothing and is only warned about.
    if (const auto *property = parameterProperty(id))
      grader.setValue(property->index, gstreamer_adapter::fromValue(*property, value));
    else
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void getProperty(GObject *object, guint id, GValue *value, GParamSpec *spec) {
  const FrameGrader &grader = stateOf(object).grader;
  switch (id) {
  case kLookProperty:
    g_value_set_string(value, grader.text(LookText::Look).c_str());
    return;
  case kPresetProperty:
    g_value_set_string(value, grader.text(LookText::Preset).c_str());
    return;
  case kTimelineProperty:
    g_value_set_string(value, grader.text(LookText::Timeline).c_str());
    return;
  default:
    if (const auto *property = parameterProperty(id))
      gstreamer_adapter::toValue(*property, grader.value(property->index), value);
    else
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void finalize(GObject *object) {
  // The state goes first: the parent's finalize ends the chain that releases the instance, after
  // which the pointer can no longer be read.
  delete GST_RGB_CURVES(object)->state;
  G_OBJECT_CLASS(gst_rgb_curves_parent_class)->finalize(object);
}

// A look's files are read at start, so that a wrong one stops the pipeline before its first
// frame.
gboolean start(GstBaseTransform *transform) {
  try {
    stateOf(transform).grader.start();
    return TRUE;
  } catch (const presets::Error &error) {
    // The handlers are tried in order, so a preset error is reported as a settings problem and
    // anything else as a failed initialisation. The text is passed through "%s" because a path in
    // it may contain percent signs.
    GST_ELEMENT_ERROR(transform, RESOURCE, SETTINGS, ("%s", error.what()), (nullptr));
  } catch (const std::exception &error) {
    GST_ELEMENT_ERROR(transform, LIBRARY, INIT, ("%s", error.what()), (nullptr));
  }
  return FALSE;
}

gboolean stop(GstBaseTransform *transform) {
  stateOf(transform).grader.stop();
  return TRUE;
}

// Controlled properties take their values at the buffer's stream time.
void beforeTransform(GstBaseTransform *transform, GstBuffer *buffer) {
  // Stream time is the position within the stream, not the raw timestamp: in a segment that starts
  // at 5 s with time 0, a buffer stamped 7 s is at 2 s. Without a valid one the properties keep
  // their last values.
  const GstClockTime streamTime =
      gst_segment_to_stream_time(&transform->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  if (GST_CLOCK_TIME_IS_VALID(streamTime))
    gst_object_sync_values(GST_OBJECT(transform), streamTime);
}

gboolean setInfo(GstVideoFilter *filter, GstCaps *, GstVideoInfo *inInfo, GstCaps *,
                 GstVideoInfo *) {
  ElementState &state = stateOf(filter);
  std::string problem;
  // Only the input's info is read. The class sets no caps transformation, so the output is
  // negotiated with the same format and size, and transformFrame() uses this one code for both
  // frames.
  state.format = gstreamer_adapter::effectFormatFor(*inInfo, problem);
  if (state.format == 0) {
    GST_ELEMENT_ERROR(filter, CORE, NEGOTIATION, ("%s", problem.c_str()), (nullptr));
    return FALSE;
  }
  state.reversesChannels = gstreamer_adapter::reversesChannels(GST_VIDEO_INFO_FORMAT(inInfo));
  state.pixelAspect = {GST_VIDEO_INFO_PAR_N(inInfo), guint32(GST_VIDEO_INFO_PAR_D(inInfo))};
  // A ratio that is unset or cannot be divided, such as 0/1, is taken as square pixels.
  if (state.pixelAspect.numerator <= 0 || state.pixelAspect.denominator == 0)
    state.pixelAspect = {1, 1};
  // The cast comes before the division, so 30000/1001 gives about 29.97 and not 29. A variable
  // rate, written 0/1, gives 0.
  state.frameRate = GST_VIDEO_INFO_FPS_N(inInfo) > 0 && GST_VIDEO_INFO_FPS_D(inInfo) > 0
                        ? double(GST_VIDEO_INFO_FPS_N(inInfo)) / GST_VIDEO_INFO_FPS_D(inInfo)
                        : 0;
  return TRUE;
}

GstFlowReturn transformFrame(GstVideoFilter *filter, GstVideoFrame *in, GstVideoFrame *out) {
  ElementState &state = stateOf(filter);
  const gint width = GST_VIDEO_FRAME_WIDTH(in), height = GST_VIDEO_FRAME_HEIGHT(in);
  gstreamer_adapter::FrameTime time;
  const GstClockTime streamTime = gst_segment_to_stream_time(
      &GST_BASE_TRANSFORM(filter)->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(in->buffer));
  // Without a valid stream time, time.known is left as FrameTime sets it and no seconds are filled
  // in.
  if (GST_CLOCK_TIME_IS_VALID(streamTime)) {
    time.known = true;
    time.seconds = double(streamTime) / GST_SECOND;
  }
  time.frameRate = state.frameRate;

  try {
    // Not const, unlike the output, because it may be pointed at the scratch rows below. The
    // stride is passed along since rows can be padded beyond their pixels.
    hostkit::Frame input{GST_VIDEO_FRAME_PLANE_DATA(in, 0), GST_VIDEO_FRAME_PLANE_STRIDE(in, 0),
                         width, height, state.format};
    const hostkit::Frame output{GST_VIDEO_FRAME_PLANE_DATA(out, 0),
                                GST_VIDEO_FRAME_PLANE_STRIDE(out, 0), width, height, state.format};
    // Four channels of 16 bits are 8 bytes a pixel: a row of 1920 pixels takes 15360. This holds
    // for the reversed format, the one case that uses it.
    const size_t rowBytes = size_t(width) * 8;
    if (state.reversesChannels) {
      // The input buffer is mapped for reading only, so its channels are reversed into a copy. The
      // vector is kept between frames, and resizing to the same size allocates nothing.
      state.scratch.resize(rowBytes * size_t(height));
      for (gint y = 0; y < height; ++y)
        gstreamer_adapter::reverseChannels16(
            static_cast<const uint8_t *>(input.pixels) + ptrdiff_t(y) * input.rowBytes,
            state.scratch.data() + rowBytes * size_t(y), size_t(width));
      // From here the grader reads the copy, whose rows are tightly packed, so the stride has to
      // change together with the pointer.
      input.pixels = state.scratch.data();
      input.rowBytes = int32_t(rowBytes);
    }
    state.grader.render(input, output, time, state.pixelAspect);
    if (state.reversesChannels)
      for (gint y = 0; y < height; ++y) {
        // The output is ours to write, so each row is turned back to GStreamer's channel order in
        // place. The offset is computed as ptrdiff_t to keep large frames from overflowing an int.
        auto *row = static_cast<uint8_t *>(output.pixels) + ptrdiff_t(y) * output.rowBytes;
        gstreamer_adapter::reverseChannels16(row, row, size_t(width));
      }
    return GST_FLOW_OK;
  } catch (const presets::Error &error) {
    GST_ELEMENT_ERROR(filter, RESOURCE, SETTINGS, ("%s", error.what()), (nullptr));
  } catch (const std::exception &error) {
    GST_ELEMENT_ERROR(filter, STREAM, FAILED, ("%s", error.what()), (nullptr));
  }
  // Reached after either handler; the error tells upstream to stop sending buffers.
  return GST_FLOW_ERROR;
}

GParamSpec *textProperty(const char *name, const char *nick, const char *blurb) {
  // G_PARAM_STATIC_STRINGS makes GObject keep the pointers instead of copying the texts, so name,
  // nick and blurb have to be literals or live as long as the process.
  return g_param_spec_string(
      name, nick, blurb, "",
      GParamFlags(G_PARAM_READWRITE | GST_PARAM_MUTABLE_PLAYING | G_PARAM_STATIC_STRINGS));
}

} // namespace

static void gst_rgb_curves_class_init(GstRgbCurvesClass *klass) {
  GST_DEBUG_CATEGORY_INIT(rgb_curves_debug, "rgbcurves", 0, "RGB Curves");
  auto *objectClass = G_OBJECT_CLASS(klass);
  // The accessors are set before any property is installed, because GObject refuses a readable or
  // writable property on a class that lacks them.
  objectClass->set_property = setProperty;
  objectClass->get_property = getProperty;
  objectClass->finalize = finalize;

  g_object_class_install_property(
      objectClass, kLookProperty,
      textProperty(
          "look", "Look",
          "A shipped look by name (warm-skin), or the path of a look file; applied first"));
  g_object_class_install_property(
      objectClass, kPresetProperty,
      textProperty("preset", "Preset",
                   "The path of a JSON preset, .acv curve file or GIMP Curves preset; applied "
                   "after the look"));
  g_object_class_install_property(
      objectClass, kTimelineProperty,
      textProperty("timeline", "Timeline",
                   "The path of a timeline file: the look at each buffer's stream time, under "
                   "the look and preset"));

  const gstreamer_adapter::SharedEffect &effect = gstreamer_adapter::SharedEffect::get();
  // A failed load only warns and the class is still made, with an empty parameter list. The debug
  // category has to be initialised before this point.
  if (!effect.loaded())
    GST_WARNING("%s", effect.failure().c_str());
  parameterProperties() = gstreamer_adapter::installParameterProperties(
      objectClass, kFirstParameterProperty, effect.parameters());

  auto *elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(
      elementClass, "RGB Curves", "Filter/Effect/Video",
      "Master, red, green and blue tone curves with secondary colour correction",
      "The RGB Curves developers");
  GstCaps *caps = gst_caps_from_string(gstreamer_adapter::kElementCaps);
  // GstBaseTransform looks its pad templates up by the names "sink" and "src", so these cannot be
  // changed.
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
  // Each template holds its own reference to the caps; this drops the one made here.
  gst_caps_unref(caps);

  auto *transformClass = GST_BASE_TRANSFORM_CLASS(klass);
  transformClass->start = start;
  transformClass->stop = stop;
  transformClass->before_transform = beforeTransform;
  auto *filterClass = GST_VIDEO_FILTER_CLASS(klass);
  filterClass->set_info = setInfo;
  filterClass->transform_frame = transformFrame;
}

static void gst_rgb_curves_init(GstRgbCurves *self) {
  self->state = new ElementState();
}
