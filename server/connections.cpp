#include "server/connections.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/log.h"

namespace vt::server {
namespace {

enum State : int { kWaiting, kArriving, kAnswering };

int64_t Now() { return Connections::Clock::now().time_since_epoch().count(); }

// Bytes the kernel has taken in on the socket so far, read or not.
uint64_t BytesReceived(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
  return info.tcpi_bytes_received;
}

}  // namespace

struct Connections::Entry {
  int fd = -1;
  sockaddr_storage peer{};
  socklen_t peerSize = 0;
  size_t slot = 0;
  const void* worker = nullptr;
  bool shut = false;  // under mutex_
  std::atomic<int> state{kWaiting};
  std::atomic<int64_t> since{0};      // waiting since, or the request's first byte
  std::atomic<uint64_t> baseline{0};  // bytes the library had read when the last answer went out
};

Connections::Connections(size_t cap, size_t workers, std::chrono::milliseconds requestBound)
    : cap_(cap),
      reserve_(std::max<size_t>(1, cap / 16)),
      share_(std::max<size_t>(1, cap / std::max<size_t>(1, workers))),
      shareReserve_(std::max<size_t>(1, share_ / 16)),
      bound_(requestBound) {}

size_t& Connections::LiveOn(const void* worker) {
  for (auto& [w, n] : liveOn_)
    if (w == worker) return n;
  return liveOn_.emplace_back(worker, 0).second;
}

Connections::~Connections() {
  for (Entry* e : entries_) delete e;
}

Connections::Entry* Connections::Opened(int fd, const sockaddr* peer, socklen_t peerSize, const void* worker) {
  auto* e = new Entry;
  e->fd = fd;
  e->worker = worker;
  if (peer && peerSize <= sizeof e->peer) {
    std::memcpy(&e->peer, peer, peerSize);
    e->peerSize = peerSize;
  }
  e->since = Now();
  std::lock_guard lock(mutex_);
  e->slot = entries_.size();
  entries_.push_back(e);
  // Counted as the library counts them, closing ones too until it has closed them: a
  // worker at its share turns new connections away even when others have room.
  bool workerFull = ++LiveOn(worker) + shareReserve_ > share_;
  if (entries_.size() + reserve_ <= cap_ && !workerFull) return e;
  // Make room: the oldest request still arriving, else the longest-idle connection;
  // never one being answered.
  Entry* victim = nullptr;
  for (Entry* c : entries_) {
    if (c == e || c->shut || c->state == kAnswering || (workerFull && c->worker != worker)) continue;
    auto rank = [](Entry* x) { return std::pair(x->state.load() == kArriving ? 0 : 1, x->since.load()); };
    if (!victim || rank(c) < rank(victim)) victim = c;
  }
  if (victim) {
    Shut(*victim);
    ++evicted_;
  }
  return e;
}

void Connections::Closed(Entry* e) {
  std::lock_guard lock(mutex_);
  --LiveOn(e->worker);
  Entry* last = entries_.back();
  entries_[e->slot] = last;
  last->slot = e->slot;
  entries_.pop_back();
  delete e;
}

void Connections::LineArrived(Entry* e) {
  // The clock first, so a sweep never sees an arriving request with an old one.
  if (e->state != kWaiting) return;
  e->since = Now();
  int waiting = kWaiting;
  e->state.compare_exchange_strong(waiting, kArriving);
}

void Connections::HeadersArrived(Entry* e) { e->state = kAnswering; }

void Connections::Answered(Entry* e) {
  // What the library has read so far: the next request may be in the kernel already.
  int unread = 0;
  if (ioctl(e->fd, FIONREAD, &unread) != 0) unread = 0;
  e->baseline = BytesReceived(e->fd) - static_cast<uint64_t>(std::max(unread, 0));
  e->since = Now();
  e->state = kWaiting;
}

// A waiting connection whose socket has taken in more than it had at the last answer has
// a request on its way: its clock starts now.
bool Connections::Started(Entry& e) {
  if (e.state != kWaiting) return e.state == kArriving;
  if (BytesReceived(e.fd) <= e.baseline) return false;
  int waiting = kWaiting;
  int64_t now = Now();
  if (e.state.compare_exchange_strong(waiting, kArriving)) e.since = now;
  return true;
}

void Connections::Shut(Entry& e) {
  // The socket must still be this connection's: compare the peer before touching it.
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  bool same = getpeername(e.fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && size == e.peerSize &&
              std::memcmp(&peer, &e.peer, size) == 0;
  if (same) shutdown(e.fd, SHUT_RDWR);
  e.shut = true;
}

void Connections::Sweep() {
  std::lock_guard lock(mutex_);
  int64_t now = Now();
  int64_t bound = std::chrono::duration_cast<Clock::duration>(bound_).count();
  for (Entry* e : entries_) {
    if (e->shut || !Started(*e)) continue;
    if (e->state == kArriving && now - e->since.load() > bound) {
      Shut(*e);
      ++timedOut_;
    }
  }
  if (now - lastReport_ < std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count()) return;
  lastReport_ = now;
  if (timedOut_)
    Logf("service: closed {} connections whose request did not arrive whole within {} ms", timedOut_, bound_.count());
  if (evicted_) Logf("service: near the connection cap, closed {} unfinished requests to make room", evicted_);
  timedOut_ = evicted_ = 0;
}

size_t Connections::CloseIdle() {
  std::lock_guard lock(mutex_);
  for (Entry* e : entries_)
    if (!e->shut && !Started(*e) && e->state == kWaiting) Shut(*e);
  return entries_.size();
}

size_t Connections::Open() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace vt::server
