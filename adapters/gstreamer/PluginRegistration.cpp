// The plug-in's entry: registers the rgbcurves element.
#include <gst/gst.h>

#include "adapters/gstreamer/RgbCurvesElement.h"

namespace {

gboolean registerElements(GstPlugin *plugin) {
  // GST_RANK_NONE keeps automatic element selection from picking it, so a pipeline has to name it.
  return gst_element_register(plugin, "rgbcurves", GST_RANK_NONE, GST_TYPE_RGB_CURVES);
}

} // namespace

// GST_PLUGIN_DEFINE expands to code that uses PACKAGE, so it is defined first.
#define PACKAGE "rgbcurves"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, rgbcurves, "RGB Curves colour correction",
                  registerElements, RGBCURVES_VERSION, "unknown", "RGB Curves",
                  "the RGB Curves project")
