#include "apps/rgbcurves/serve/BoundedServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "apps/rgbcurves/serve/ConnectionThreads.h"

namespace rgbcurves::serve {
namespace {

std::string clientAddress(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST] = "";
  if (::getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
      ::getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0)
    return "";
  return host;
}

// An answer written at once, without waiting on the client: for a connection refused, or a
// request that failed before the library could answer it.
void answerAndForget(int socket, const char *statusLine, const char *text) {
  const std::string reply = std::string("HTTP/1.1 ") + statusLine +
                            "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                            std::to_string(std::strlen(text)) +
                            "\r\nConnection: close\r\nRetry-After: 1\r\n\r\n" + text;
  [[maybe_unused]] const ssize_t sent =
      ::send(socket, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

BoundedServer::BoundedServer(const ServerLimits &limits)
    : limits_(limits), table_(limits.connections, limits.connectionsPerClient) {
  // Room for the connections admitted and as many more being turned away or cut.
  const std::size_t threads = 2 * limits.connections;
  new_task_queue = [threads] { return new ConnectionThreads(threads); };
  // What the library tells clients in its Keep-Alive header.
  set_keep_alive_max_count(limits.requestsPerConnection);
  set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(limits.stream.idle).count());
}

bool BoundedServer::process_and_close_socket(socket_t sock) {
  // The library writes an answer's head and body apart: without this the body of a preview
  // waits on the head's acknowledgement (some 40 ms on loopback).
  const int noDelay = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  std::optional<ConnectionTable::Handle> connection;
  if (!ConnectionThreads::refusing())
    connection = table_.admit(sock, clientAddress(sock));
  if (connection) {
    serve(sock, *connection);
    table_.remove(*connection);
  } else {
    answerAndForget(sock, "503 Service Unavailable", "busy: too many connections");
    ::shutdown(sock, SHUT_RDWR);
  }
  ::close(sock);
  return true;
}

void BoundedServer::serve(int socket, ConnectionTable::Handle connection) {
  RequestStream stream(socket, table_, connection, limits_.stream);
  for (std::size_t n = 0; n < limits_.requestsPerConnection; ++n) {
    if (!stream.nextRequest())
      return; // idle, or the client left: nothing to say
    bool closed = false;
    const bool last = n + 1 == limits_.requestsPerConnection;
    const bool written = process_request(stream, last, closed,
                                         [](httplib::Request &request) { request.ranges.clear(); });
    const int status = stream.responseStatus();
    if (status == 0 && stream.fault() == RequestStream::Fault::tooSlow)
      answerAndForget(socket, "408 Request Timeout", "the request came too slowly");
    else if (status == 0 && stream.fault() == RequestStream::Fault::headTooLarge)
      answerAndForget(socket, "431 Request Header Fields Too Large",
                      "the request's line and headers are too long");
    // After a refusal the request's body may be unread: it must not be taken for a request.
    if (!written || closed || status == 0 || status >= 400 ||
        stream.fault() != RequestStream::Fault::none)
      break;
  }
  stream.drain();
}

} // namespace rgbcurves::serve
