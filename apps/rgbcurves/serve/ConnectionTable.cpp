/*
 * Keeps one record per admitted connection, all under one mutex. admit returns a list iterator as
 * the handle, which stays valid while other records come and go, until remove erases its own. A
 * cut record stays in the list until then but no longer counts towards the limits.
 */
#include "apps/rgbcurves/serve/ConnectionTable.h"

#include <sys/socket.h>

#include <algorithm>

namespace rgbcurves::serve {

ConnectionTable::ConnectionTable(std::size_t total, std::size_t perClient)
    : total_(total), perClient_(perClient) {}

std::optional<ConnectionTable::Handle> ConnectionTable::admit(int socket,
                                                              const std::string &client) {
  std::lock_guard lock(mutex_);
  if (closed_)
    return std::nullopt;
  std::size_t all = 0;
  std::size_t ofClient = 0;
  for (const Record &r : records_)
    if (!r.cut) {
      ++all;
      ofClient += r.client == client;
    }
  // With limits of 64 and 32, a client holding 32 of 64 loses its oldest waiting one; all drops to
  // 63, so the total needs no second cut.
  if (ofClient >= perClient_) {
    if (!cutOldestWaiting(&client))
      return std::nullopt;
    --all;
  }
  if (all >= total_ && !cutOldestWaiting(nullptr))
    return std::nullopt;
  // A newcomer starts as waiting, so it can itself be cut before its first request arrives.
  records_.push_back({socket, client, true, false, std::chrono::steady_clock::now()});
  return std::prev(records_.end());
}

// The caller holds mutex_. A null client means any client.
bool ConnectionTable::cutOldestWaiting(const std::string *client) {
  Record *oldest = nullptr;
  for (Record &r : records_)
    if (!r.cut && r.waiting && (!client || r.client == *client) &&
        (!oldest || r.since < oldest->since))
      oldest = &r;
  if (oldest)
    cut(*oldest);
  return oldest != nullptr;
}

// Its thread, waiting on the socket, sees the end of the stream and closes it; the socket
// stays open until then, so the number cannot be reused meanwhile.
void ConnectionTable::cut(Record &record) {
  record.cut = true;
  ::shutdown(record.socket, SHUT_RDWR);
}

void ConnectionTable::startRequest(Handle connection) {
  std::lock_guard lock(mutex_);
  connection->since = std::chrono::steady_clock::now();
}

void ConnectionTable::setWaiting(Handle connection, bool waiting) {
  std::lock_guard lock(mutex_);
  connection->waiting = waiting;
}

void ConnectionTable::remove(Handle connection) {
  std::lock_guard lock(mutex_);
  records_.erase(connection);
}

void ConnectionTable::closeAll() {
  std::lock_guard lock(mutex_);
  // Set under the same lock as the cuts, so no connection can be admitted between them and escape.
  closed_ = true;
  for (Record &r : records_)
    if (!r.cut)
      cut(r);
}

} // namespace rgbcurves::serve
