// The editor's HTTP side: the page's own files and a small JSON API over one EditorSession
// (docs/serve.md). No request path reaches the file system: every path is looked up in a
// fixed table, and anything else is 404. Whatever reads the source or starts work needs the
// page's token, which only a page of the server's own origin can read.
#pragma once

#include <memory>
#include <string>

#include "apps/rgbcurves/serve/EditorSession.h"

namespace rgbcurves::serve {

class BoundedServer;

// Request bodies beyond this are refused (413): looks are small, and a page sends nothing else.
inline constexpr std::size_t kMaxRequestBytes = std::size_t(1) << 20;

class EditorServer {
public:
  // remote: the host is not a loopback address, so requests may name it by any name.
  EditorServer(EditorSession &session, std::string host, bool remote);
  ~EditorServer();
  EditorServer(const EditorServer &) = delete;
  EditorServer &operator=(const EditorServer &) = delete;

  // Binds host:port (port 0: a free one) and returns the port; throws when it cannot.
  int bind(int port);
  void run(); // serves until stop(); from another thread
  void stop();

private:
  void addRoutes();
  bool acceptable(const std::string &hostHeader, const std::string &origin,
                  const std::string &method) const;
  bool carriesToken(const std::string &token, const std::string &fetchSite) const;

  EditorSession &session_;
  std::string host_;
  bool remote_;
  int port_ = 0;
  std::string token_; // the page's: written into it, sent back with each request
  std::unique_ptr<BoundedServer> server_;
};

} // namespace rgbcurves::serve
