#pragma once
// Every open connection and where its current request stands, for what the HTTP library
// does not do by itself:
// - a request must arrive whole (line and headers) within a bound from its first byte,
//   however slowly it drips; the library's time-out is an idle one that every byte resets;
// - near the connection cap a request still arriving, else the longest-idle connection,
//   is closed to make room, so a crowd of dripping clients cannot keep a new one out; a
//   connection whose whole request is waiting to be read is never closed, however long
//   the library takes to read it;
// - at most so many connections from one address, except from a trusted proxy, whose
//   connections carry many clients;
// - on stop, connections waiting for their next request are closed while the requests
//   already on their way are still answered.
// Closing is a shutdown() of the socket: the library reads the end of the stream and
// closes the connection itself, on its own thread.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/client_address.h"

namespace vt::server {

class Connections {
 public:
  using Clock = std::chrono::steady_clock;
  struct Entry;

  // `cap` is the connection limit; past it less a reserve, a slow or idle connection makes
  // room for each new one. When there is none, new connections still get in up to
  // Ceiling(), and the sweep closes slow or idle ones until the count is under the cap.
  // `perClient` caps the connections from one address; `uncapped` (may be null) holds the
  // proxies it does not apply to.
  Connections(size_t cap, size_t perClient, const TrustedProxies* uncapped, std::chrono::milliseconds requestBound);
  ~Connections();
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;
  // The most connections ever open at once.
  size_t Ceiling() const { return ceiling_; }
  // The limit to give the library, which splits its own evenly over its worker threads:
  // the ceiling for every worker, so a burst that lands on one is not turned away while
  // others have room, and room beyond it for the connections being closed and the one
  // past the ceiling, which still reaches Opened() and may make room for itself.
  size_t LibraryLimit(size_t workers) const { return (2 * ceiling_ - cap_ + 1) * workers; }

  // The library's callbacks, each on the connection's own worker thread.
  Entry* Opened(int fd, const sockaddr* peer, socklen_t peerSize);
  static void Closed(Entry* e);
  static void LineArrived(Entry* e);    // the request line is in
  static void HeadersArrived(Entry* e); // the whole request is in: it is being answered
  // The answer went out; the next request may come. `requestBytes` is what the request
  // took on the wire (its line and headers), when the library says.
  static void Answered(Entry* e, std::optional<size_t> requestBytes);

  // Closes the requests that are past their bound, and says how many it closed in the
  // last second; call a few times a second.
  void Sweep();
  // For stopping: closes every connection that has received nothing of a next request.
  // Returns how many connections are still open.
  size_t CloseIdle();
  size_t Open();

 private:
  bool Started(Entry& e);
  void Shut(Entry& e);
  Entry* Victim(const Entry* keep, const std::vector<Entry*>& passed);
  bool MakeRoom(const Entry* keep);
  void Remove(Entry* e);

  const size_t cap_, reserve_, ceiling_, perClient_;
  const TrustedProxies* uncapped_;
  const std::chrono::milliseconds bound_, grace_;
  std::mutex mutex_;
  std::vector<Entry*> entries_;
  size_t closing_ = 0;  // entries shut and not yet closed by the library
  std::unordered_map<std::string, size_t> perAddress_;  // open connections by address key
  uint64_t timedOut_ = 0, evicted_ = 0, refused_ = 0, overClient_ = 0;
  int64_t lastReport_ = 0;
};

}  // namespace vt::server
