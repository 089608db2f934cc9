// The rgbcurves element: a video filter that grades each frame with the effect, handing it
// the frame in one of the effect's own formats.
#pragma once

#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_RGB_CURVES (gst_rgb_curves_get_type())
G_DECLARE_FINAL_TYPE(GstRgbCurves, gst_rgb_curves, GST, RGB_CURVES, GstVideoFilter)

G_END_DECLS
