// The editor page's files, compiled into the program: the server reads nothing from disk to
// serve them.
#pragma once

#include <cstddef>
#include <string_view>

namespace rgbcurves::serve {

struct EditorAsset {
  std::string_view path; // as requested: "/index.html", "/editor.js"...
  std::string_view contentType;
  std::string_view bytes;
};

// The asset served at a request path ("/" is "/index.html"); null for any other path.
const EditorAsset *findEditorAsset(std::string_view path);

} // namespace rgbcurves::serve
