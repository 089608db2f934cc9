// rgbcurves serve: the curve editor in a browser, on a picture, previewed by the effect.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "apps/rgbcurves/commands/Commands.h"
#include "apps/rgbcurves/commands/SharedOptions.h"
#include "apps/rgbcurves/effect/EffectLocation.h"
#include "apps/rgbcurves/pictures/DemoSample.h"
#include "apps/rgbcurves/pictures/ImageFile.h"
#include "apps/rgbcurves/serve/EditorServer.h"
#include "apps/rgbcurves/serve/ListenAddress.h"
#include "apps/rgbcurves/video/VideoFile.h"

namespace rgbcurves {
namespace {

ImageFile demoImage() {
  ImageFile image;
  image.picture = makeDemoSample();
  image.spec = OIIO::ImageSpec(image.picture.width, image.picture.height, 3, OIIO::TypeDesc::UINT8);
  return image;
}

} // namespace

int runServe(const ServeOptions &options) {
  // Pictures go back to the system when a request is done with them: without a fixed
  // threshold the allocator keeps freed pictures of up to 32 MiB in each thread's arena.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // SIGINT and SIGTERM stop the server in an orderly way (the scratch files go with it):
  // blocked first, so that every thread started from here on (the image library's and the
  // server's) inherits the mask, and awaited by one thread of ours.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const bool remote = !serve::isLoopbackHost(options.host);
  if (remote && !options.allowRemote)
    throw std::runtime_error("--host " + options.host +
                             ": not a loopback address; the editor has no login, so anyone "
                             "who reaches it can read the picture (add --allow-remote to "
                             "listen there anyway)");
  const auto library = loadEffect(options.effect);
  const auto look = buildLook(options.look, Grader(library).parameters());
  std::unique_ptr<serve::EditorSession> session;
  if (isVideoPath(options.input))
    session = std::make_unique<serve::EditorSession>(
        library, std::make_unique<serve::VideoFrames>(options.input), options.input, look);
  else if (options.input.empty())
    session = std::make_unique<serve::EditorSession>(library, demoImage(), "", "sample.png", look);
  else
    session = std::make_unique<serve::EditorSession>(
        library, readImage(options.input), options.input,
        std::filesystem::path(options.input).filename().string(), look);
  serve::EditorServer server(*session, options.host, remote);

  const int port = server.bind(options.port);
  if (remote)
    std::fprintf(stderr,
                 "rgbcurves serve: warning: listening on %s, which other machines may reach; "
                 "the editor has no login\n",
                 options.host.c_str());
  std::printf("http://%s/\n", serve::urlAuthority(options.host, port).c_str());
  std::fflush(stdout);

  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  server.run();
  // The server stopped of itself (it could not listen): wake the waiter.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return 0;
}

void declareServe(CLI::App &command, ServeOptions &options) {
  command.description("A curve editor in the browser, previewed by the effect; prints its address");
  command.add_option("INPUT", options.input,
                     "The picture or video to edit on (default: the demo's sample)");
  addLookOptions(command, options.look);
  command.add_option("--port", options.port, "Port to listen on (default: a free one)")
      ->check(CLI::Range(0, 65535));
  command.add_option("--host", options.host, "Address to listen on")->capture_default_str();
  command.add_flag("--allow-remote", options.allowRemote,
                   "Allow a --host that is not a loopback address");
  addEffectOption(command, options.effect);
  addExamples(command, {"rgbcurves serve", "rgbcurves serve clip.mp4 --preset look.json",
                        "rgbcurves serve in.png --port 8080"});
}

} // namespace rgbcurves
