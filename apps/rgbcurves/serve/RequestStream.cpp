#include "apps/rgbcurves/serve/RequestStream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rgbcurves::serve {
namespace {

int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return int(std::clamp<long long>(left.count() + 1, 0, 1 << 30));
}

// 0: the time ran out; -1: the socket failed.
int waitFor(int socket, short events, int milliseconds) {
  pollfd entry{socket, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, milliseconds);
    if (ready >= 0 || errno != EINTR)
      return ready;
  }
}

void addressOf(int socket, bool peer, std::string &ip, int &port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto *raw = reinterpret_cast<sockaddr *>(&address);
  if ((peer ? ::getpeername(socket, raw, &length) : ::getsockname(socket, raw, &length)) != 0)
    return;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

} // namespace

RequestStream::RequestStream(int socket, ConnectionTable &table, ConnectionTable::Handle connection,
                             const StreamLimits &limits)
    : socket_(socket), table_(table), connection_(connection), limits_(limits) {}

bool RequestStream::nextRequest() {
  inHead_ = true;
  headBytes_ = headLines_ = lineLength_ = 0;
  previous_ = 0;
  fault_ = Fault::none;
  status_ = 0;
  writing_ = false;
  table_.startRequest(connection_);
  if (begin_ == end_ && !fill(Clock::now() + limits_.idle))
    return false;
  readDeadline_ = Clock::now() + limits_.request;
  return true;
}

// Only while it waits on the client may the connection be cut for a newcomer.
bool RequestStream::fill(Clock::time_point deadline) {
  for (;;) {
    if (Clock::now() >= deadline) {
      fault_ = Fault::tooSlow;
      return false;
    }
    table_.setWaiting(connection_, true);
    const int ready = waitFor(socket_, POLLIN, millisecondsUntil(deadline));
    table_.setWaiting(connection_, false);
    if (ready < 0)
      return false;
    if (ready == 0)
      continue;
    const ssize_t got = ::recv(socket_, buffer_, sizeof buffer_, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    if (got <= 0)
      return false;
    begin_ = 0;
    end_ = std::size_t(got);
    return true;
  }
}

// How many of the bytes at hand belong to the head, counting its bytes and lines; stops at
// the empty line that ends it, or where a bound is passed.
std::size_t RequestStream::takeHead(std::size_t available) {
  std::size_t n = 0;
  while (n < available && inHead_) {
    const char c = buffer_[begin_ + n++];
    if (++headBytes_ > limits_.headBytes) {
      fault_ = Fault::headTooLarge;
      return n - 1;
    }
    if (c == '\n') {
      // The library ends the head at a line of CR LF alone, after the request line.
      if (headLines_ > 0 && lineLength_ == 1 && previous_ == '\r')
        inHead_ = false;
      else if (++headLines_ > limits_.headLines) {
        fault_ = Fault::headTooLarge;
        return n - 1;
      }
      lineLength_ = 0;
    } else {
      ++lineLength_;
    }
    previous_ = c;
  }
  return n;
}

ssize_t RequestStream::read(char *ptr, size_t size) {
  if (fault_ != Fault::none)
    return -1;
  if (begin_ == end_ && !fill(readDeadline_))
    return -1;
  std::size_t n = std::min(size, end_ - begin_);
  if (inHead_) {
    n = takeHead(n);
    if (n == 0)
      return -1;
  }
  std::memcpy(ptr, buffer_ + begin_, n);
  begin_ += n;
  return ssize_t(n);
}

ssize_t RequestStream::write(const char *ptr, size_t size) {
  if (!writing_) {
    writing_ = true;
    writeDeadline_ = Clock::now() + limits_.response;
  }
  // The first bytes of an answer are its status line (an interim 100 comes before it).
  if ((status_ == 0 || status_ == 100) && size >= 12 && std::memcmp(ptr, "HTTP/1.", 7) == 0)
    status_ = std::atoi(std::string(ptr + 9, 3).c_str());
  std::size_t done = 0;
  while (done < size) {
    const ssize_t sent = ::send(socket_, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      done += std::size_t(sent);
      continue;
    }
    if (sent == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
      return -1;
    // A client that does not take its answer keeps the server waiting as a slow one does.
    table_.setWaiting(connection_, true);
    const int ready = waitFor(socket_, POLLOUT, millisecondsUntil(writeDeadline_));
    table_.setWaiting(connection_, false);
    if (ready <= 0)
      return -1;
  }
  return ssize_t(size);
}

bool RequestStream::is_readable() const {
  return begin_ < end_ || waitFor(socket_, POLLIN, 0) > 0;
}

bool RequestStream::is_writable() const {
  return waitFor(socket_, POLLOUT, writing_ ? millisecondsUntil(writeDeadline_) : 0) > 0;
}

void RequestStream::get_remote_ip_and_port(std::string &ip, int &port) const {
  addressOf(socket_, true, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string &ip, int &port) const {
  addressOf(socket_, false, ip, port);
}

void RequestStream::drain() {
  ::shutdown(socket_, SHUT_WR);
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  std::size_t dropped = 0;
  begin_ = end_;
  while (dropped < (std::size_t(4) << 20) && fill(deadline)) {
    dropped += end_;
    begin_ = end_;
  }
}

} // namespace rgbcurves::serve
