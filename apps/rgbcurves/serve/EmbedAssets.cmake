# Writes OUTPUT, a C++ source holding the files of INPUTS (a list, all in folder BASE) as
# byte arrays and the table that findEditorAsset searches. Run with cmake -P at build time.
set(arrays "")
set(entries "")
set(n 0)
foreach(input IN LISTS INPUTS)
  file(READ "${BASE}/${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  get_filename_component(extension "${input}" LAST_EXT)
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  else()
    message(FATAL_ERROR "${input}: no content type for ${extension}")
  endif()
  string(APPEND arrays "constexpr char asset${n}[] = {${bytes}'\\0'};\n")
  string(APPEND entries
         "    {\"/${input}\", \"${type}\", std::string_view(asset${n}, sizeof asset${n} - 1)},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by EmbedAssets.cmake from the files of the editor page.
#include <array>

#include \"apps/rgbcurves/serve/EditorAssets.h\"

namespace rgbcurves::serve {
namespace {
${arrays}
constexpr std::array<EditorAsset, ${n}> kAssets{{
${entries}}};
} // namespace

const EditorAsset *findEditorAsset(std::string_view path) {
  if (path == \"/\")
    path = \"/index.html\";
  for (const EditorAsset &asset : kAssets)
    if (asset.path == path)
      return &asset;
  return nullptr;
}

} // namespace rgbcurves::serve
")
# Rewritten only when changed, so that an unchanged page does not rebuild the program.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
