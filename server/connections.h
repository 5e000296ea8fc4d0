#pragma once
// Every open connection and where its current request stands, for what the HTTP library
// does not do by itself:
// - a request must arrive whole (line and headers) within a bound from its first byte,
//   however slowly it drips; the library's time-out is an idle one that every byte resets;
// - near the connection cap the oldest unfinished request is closed to make room, so a
//   crowd of dripping clients cannot keep a new one out;
// - on stop, connections waiting for their next request are closed while the requests
//   already on their way are still answered.
// Closing is a shutdown() of the socket: the library reads the end of the stream and
// closes the connection itself, on its own thread.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vt::server {

class Connections {
 public:
  using Clock = std::chrono::steady_clock;
  struct Entry;

  // `cap` is the connection limit, shared evenly by the library's `workers` threads;
  // past `cap` (or a worker's share) less a reserve, the oldest unfinished request makes
  // room for each new connection.
  Connections(size_t cap, size_t workers, std::chrono::milliseconds requestBound);
  ~Connections();
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // The library's callbacks, each on the connection's own worker thread.
  // `worker` names the library thread that took the connection.
  Entry* Opened(int fd, const sockaddr* peer, socklen_t peerSize, const void* worker);
  void Closed(Entry* e);
  void LineArrived(Entry* e);    // the request line is in
  void HeadersArrived(Entry* e); // the whole request is in: it is being answered
  void Answered(Entry* e);       // the answer went out; the next request may come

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
  size_t& LiveOn(const void* worker);

  const size_t cap_, reserve_, share_, shareReserve_;
  const std::chrono::milliseconds bound_;
  std::mutex mutex_;
  std::vector<Entry*> entries_;
  std::vector<std::pair<const void*, size_t>> liveOn_;  // entries per worker, shut or not
  uint64_t timedOut_ = 0, evicted_ = 0;
  int64_t lastReport_ = 0;
};

}  // namespace vt::server
