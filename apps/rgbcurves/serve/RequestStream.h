// One connection's bytes as the HTTP library reads and writes them, within the editor's
// bounds: a request must arrive whole (line, headers and body) within a set time of its first
// byte, not merely a byte every few seconds; its head is bounded in bytes and in lines; and
// a response must be taken by the client within a set time.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

#include "apps/rgbcurves/serve/ConnectionTable.h"

namespace rgbcurves::serve {

struct StreamLimits {
  std::chrono::milliseconds idle{5000};     // for a request's first byte
  std::chrono::milliseconds request{10000}; // from its first byte to its last
  std::chrono::milliseconds response{60000};
  std::size_t headBytes = 64 * 1024; // the request line and the headers
  std::size_t headLines = 100;
};

class RequestStream : public httplib::Stream {
public:
  RequestStream(int socket, ConnectionTable &table, ConnectionTable::Handle connection,
                const StreamLimits &limits);

  // Waits for the next request's first byte: false when none came in time or the client
  // left. Starts the request's clocks and counts.
  bool nextRequest();

  enum class Fault { none, tooSlow, headTooLarge };
  Fault fault() const { return fault_; }
  int responseStatus() const { return status_; } // 0 while nothing has been written
  // After a response: reads and drops what the client still sends for a short while, so that
  // closing does not reset the connection before the client has read the answer.
  void drain();

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char *ptr, size_t size) override;
  ssize_t write(const char *ptr, size_t size) override;
  void get_remote_ip_and_port(std::string &ip, int &port) const override;
  void get_local_ip_and_port(std::string &ip, int &port) const override;
  socket_t socket() const override { return socket_; }

private:
  using Clock = std::chrono::steady_clock;
  bool fill(Clock::time_point deadline);
  std::size_t takeHead(std::size_t available);

  int socket_;
  ConnectionTable &table_;
  ConnectionTable::Handle connection_;
  StreamLimits limits_;
  char buffer_[4096];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;

  Clock::time_point readDeadline_{};
  Clock::time_point writeDeadline_{};
  bool writing_ = false;
  bool inHead_ = true;
  std::size_t headBytes_ = 0;
  std::size_t headLines_ = 0;
  std::size_t lineLength_ = 0;
  char previous_ = 0;
  Fault fault_ = Fault::none;
  int status_ = 0;
};

} // namespace rgbcurves::serve
