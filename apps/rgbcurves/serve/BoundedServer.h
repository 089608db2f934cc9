// The HTTP library's server with bounds on what clients may hold: connections per client
// address and in all (ConnectionTable), one thread per connection and no waiting line
// (ConnectionThreads), and each request's time and head size (RequestStream). A request
// carrying a Range is answered without applying it: the handlers refuse it (nothing here
// serves parts of a file), and the library then builds no parts.
#pragma once

#include <httplib.h>

#include <cstddef>

#include "apps/rgbcurves/serve/ConnectionTable.h"
#include "apps/rgbcurves/serve/RequestStream.h"

namespace rgbcurves::serve {

struct ServerLimits {
  std::size_t connections = 64;
  std::size_t connectionsPerClient = 32;
  std::size_t requestsPerConnection = 100;
  StreamLimits stream;
};

class BoundedServer : public httplib::Server {
public:
  explicit BoundedServer(const ServerLimits &limits);
  // Cuts every open connection and refuses new ones: for stopping, after stop().
  void closeConnections() { table_.closeAll(); }

private:
  bool process_and_close_socket(socket_t sock) override;
  void serve(int socket, ConnectionTable::Handle connection);

  ServerLimits limits_;
  ConnectionTable table_;
};

} // namespace rgbcurves::serve
