// Grades a frame of four pixels with a look through the installed kit, as a program that
// embeds the effect would, and prints the graded pixels (blue, green, red, alpha).
#include <rgbcurves/hostkit/Host.h>
#include <rgbcurves/presets/LookLibrary.h>
#include <rgbcurves/presets/Presets.h>

#include <cstdio>
#include <exception>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: grade_frame EFFECT LOOKS_FOLDER LOOK\n");
    return 2;
  }
  try {
    // One library, shared by any number of hosts; one host per thread.
    const auto library = hostkit::EffectLibrary::load(argv[1]);
    hostkit::Host host(library);
    if (host.startUp() != 0 || host.defineParameters() != 0) {
      std::fprintf(stderr, "grade_frame: the effect did not start: %s\n", host.output().message);
      return 1;
    }
    // A shipped look by name, or any look file by path.
    const std::string look = presets::findLook(argv[3], presets::lookFolders({argv[2]}));
    presets::apply(presets::readPresetFile(look, host.parameters()), host);
    host.setRatios({1, 1}, {1, 1}, {1, 1}); // scale x, scale y, pixel aspect

    std::vector<uint8_t> in = {0,   0,   0,   255, 40,  90, 200, 255,
                               128, 128, 128, 255, 250, 20, 60,  128};
    std::vector<uint8_t> out(in.size());
    const hostkit::Frame input{in.data(), 16, 4, 1, kPixelFormatBGRA_8}; // "bgra"
    const hostkit::Frame output{out.data(), 16, 4, 1, kPixelFormatBGRA_8};
    if (const int32_t result = host.render(input, output); result != 0) {
      std::fprintf(stderr, "grade_frame: render returned %d\n", result);
      return 1;
    }
    for (size_t i = 0; i < out.size(); ++i)
      std::printf("%d%c", out[i], i + 1 == out.size() ? '\n' : ' ');
  } catch (const std::exception &e) { // hostkit::Error, presets::Error
    std::fprintf(stderr, "grade_frame: %s\n", e.what());
    return 1;
  }
  return 0;
}
