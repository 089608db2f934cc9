// rgbcurves info: the descriptor the library file carries, read without loading it, and what
// the effect reports when it is started.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "hostkit/Host.h"
#include "render/VectorArcTangentCheck.h"

namespace rgbcurves {

// Prints in stages, the descriptor before the effect is started, so an effect that fails to start
// has still shown what its library declares.
int runInfo(const InfoOptions &options) {
  const auto library = loadEffect(options.effect);
  const auto &d = library->descriptor();
  std::printf("Library:      %s\n", library->path().c_str());
  std::printf("Descriptor:   %zu bytes, %zu properties\n", d.bytes.size(), d.properties.size());
  std::printf("  kind        %s\n", d.kind.c_str());
  std::printf("  name        %s\n", d.name.c_str());
  std::printf("  category    %s\n", d.category.c_str());
  std::printf("  entry point %s\n", d.entryPoint.c_str());
  std::printf("  version     %u (0x%X)\n", d.version, d.version);
  std::printf("  flags       0x%X\n", d.globalFlags);
  std::printf("  match name  %s\n", d.matchName.c_str());
  std::printf("  properties ");
  // One entry per property as vendor/key(length), all on one line.
  for (const auto &property : d.properties)
    std::printf(" %s/%s(%zu)", property.vendor.c_str(), property.key.c_str(), property.data.size());
  std::printf("\n");

  // The order of calls matters from here: start up, copy the output, then define the parameters.
  hostkit::Host host(library);
  const int32_t result = host.startUp();
  const HostOutput out = host.output(); // the next command clears it
  std::printf("Start-up:     result %d\n", result);
  std::printf("  version     %u (0x%X)\n", out.version, out.version);
  std::printf("  flags       0x%X, 0x%X\n", out.flags, out.flags2);
  std::printf("  formats    ");
  for (const PixelFormatCode code : host.pixelFormats())
    std::printf(" %s", hostkit::formatName(code).c_str());
  std::printf("\n");
  // An empty message leaves the line out.
  if (out.message[0] != '\0')
    std::printf("  message     %s\n", out.message);
  // Thrown only after the start-up report is printed, so the version, flags and message are there
  // to explain the failure. Parameters are not asked of an effect that did not start.
  if (result != 0)
    throw std::runtime_error("the effect did not start (result " + std::to_string(result) + ")");
  // out still holds the answer to start-up, so the count is read from host.output() afresh. The
  // count the effect reports stands beside the number it really declared, so that a difference
  // shows.
  const int32_t defined = host.defineParameters();
  std::printf("Parameters:   result %d, %d reported, %zu declared\n", defined,
              host.output().parameterCount, host.parameters().size());
  // The effect's own load-time check, run here from the same source on the same processor.
  std::printf("Hue lanes:    %s\n", HXFilter::vectorArcTangentAgrees()
                                        ? "vector arc tangent checked, hue kernels in lanes"
                                        : "vector arc tangent differs, hue kernels in scalar");
  // A failure to define parameters does not throw: the report is finished and the exit code is 1.
  return defined == 0 ? 0 : 1;
}

void declareInfo(CLI::App &command, InfoOptions &options) {
  command.description("The effect's descriptor and what its start-up reports");
  addEffectOption(command, options.effect);
  addExamples(command,
              {"rgbcurves info", "rgbcurves info --effect build/lib/HXFilterRGBCurves.so"});
}

} // namespace rgbcurves
