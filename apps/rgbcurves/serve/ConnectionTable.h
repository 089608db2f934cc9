// The connections the editor holds, counted per client address and in all. At a limit, the
// connection that has waited longest on its client (idle, sending its request slowly, or not
// taking its answer) is cut to make room, and only when none is waiting is the newcomer
// refused: idle or slow clients cannot keep a page that asks quickly from being served.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace rgbcurves::serve {

class ConnectionTable {
  struct Record {
    int socket;
    std::string client;
    bool waiting = true; // on the client: for its request, or for it to take the answer
    bool cut = false;
    std::chrono::steady_clock::time_point since; // the current request's start
  };

public:
  using Handle = std::list<Record>::iterator;

  ConnectionTable(std::size_t total, std::size_t perClient);

  // A place for the socket, or none: then the caller refuses it.
  std::optional<Handle> admit(int socket, const std::string &client);
  void startRequest(Handle connection); // its age, as a candidate to cut, counts from here
  void setWaiting(Handle connection, bool waiting);
  void remove(Handle connection); // before the socket is closed
  // Cuts every connection and refuses all from now on: the server is stopping.
  void closeAll();

private:
  bool cutOldestWaiting(const std::string *client); // of that client, or of all
  void cut(Record &record);

  std::mutex mutex_;
  std::list<Record> records_;
  std::size_t total_;
  std::size_t perClient_;
  bool closed_ = false;
};

} // namespace rgbcurves::serve
