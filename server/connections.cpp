#include "server/connections.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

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

// The whole request (line and headers) is in the kernel, waiting for the library to read
// it. The library may already hold the start of it, up to a line break.
bool WholeRequestWaiting(int fd, bool begun) {
  char buf[16384];
  ssize_t n = recv(fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
  if (n <= 0) return false;
  std::string_view unread(buf, static_cast<size_t>(n));
  if (unread.find("\r\n\r\n") != std::string_view::npos || unread.find("\n\n") != std::string_view::npos) return true;
  return begun && (unread.starts_with("\r\n") || unread.starts_with('\n'));
}

}  // namespace

struct Connections::Entry {
  Connections* owner = nullptr;
  int fd = -1;
  sockaddr_storage peer{};
  socklen_t peerSize = 0;
  size_t slot = 0;
  std::string address;  // the per-address count's key; empty when uncounted
  bool shut = false;  // under mutex_
  std::atomic<int> state{kWaiting};
  std::atomic<bool> whole{false};     // a whole request was seen waiting: never closed for room
  std::atomic<bool> served{false};    // an answer has gone out on it
  int64_t opened = 0;
  std::atomic<int64_t> since{0};      // waiting since, or the request's first byte
  std::atomic<uint64_t> baseline{0};  // bytes of the requests answered so far
};

Connections::Connections(size_t cap, size_t perClient, const TrustedProxies* uncapped,
                         std::chrono::milliseconds requestBound)
    : cap_(std::max<size_t>(1, cap)),
      reserve_(std::max<size_t>(1, cap_ / 16)),
      ceiling_(cap_ + std::max<size_t>(1, cap_ / 4)),
      perClient_(perClient),
      uncapped_(uncapped),
      bound_(requestBound),
      grace_(std::min<std::chrono::milliseconds>(std::chrono::seconds(1), requestBound / 2)) {}

Connections::~Connections() {
  for (Entry* e : entries_) delete e;
}

// Who may be closed to make room: a slow connection (its first request not whole within
// the grace of its opening, or a later one not whole within the grace of its first
// byte), else one idle after an answer, the oldest first. Never one being answered or
// whose whole request is in, nor a client that connected or began a request a moment ago.
Connections::Entry* Connections::Victim(const Entry* keep, const std::vector<Entry*>& passed) {
  Entry* victim = nullptr;
  std::pair<int, int64_t> best;
  int64_t young = Now() - std::chrono::duration_cast<Clock::duration>(grace_).count();
  for (Entry* c : entries_) {
    if (c == keep || c->shut || c->whole || std::find(passed.begin(), passed.end(), c) != passed.end()) continue;
    int state = c->state.load();
    if (state == kAnswering) continue;
    std::pair<int, int64_t> rank;
    if (!c->served) {
      if (c->opened > young) continue;
      rank = {0, c->opened};
    } else if (state == kArriving) {
      if (c->since.load() > young) continue;
      rank = {0, c->since.load()};
    } else {
      rank = {1, c->since.load()};
    }
    if (!victim || rank < best) victim = c, best = rank;
  }
  return victim;
}

Connections::Entry* Connections::Opened(int fd, const sockaddr* peer, socklen_t peerSize) {
  auto* e = new Entry;
  e->owner = this;
  e->fd = fd;
  if (peer && peerSize <= sizeof e->peer) {
    std::memcpy(&e->peer, peer, peerSize);
    e->peerSize = peerSize;
  }
  e->since = e->opened = Now();
  auto address = AddressOf(e->peerSize ? reinterpret_cast<const sockaddr*>(&e->peer) : nullptr);
  bool counted = address && perClient_ > 0 && !(uncapped_ && uncapped_->Trusts(*address));
  if (counted) e->address = address->Key();
  std::lock_guard lock(mutex_);
  e->slot = entries_.size();
  entries_.push_back(e);
  if (counted && ++perAddress_[e->address] > perClient_) {
    Shut(*e);
    ++overClient_;
    return e;
  }
  // Those already shut are on their way out and leave room.
  size_t open = entries_.size() - closing_;
  if (open + reserve_ <= cap_) return e;
  // Over the cap with nobody to close, a new connection still gets in up to the ceiling:
  // in a burst it is most likely a client whose request is a moment away. The sweep
  // brings the count back under the cap as others grow old enough to close.
  if (!MakeRoom(e) && open > ceiling_) {
    Shut(*e);
    ++refused_;
  }
  return e;
}

// A candidate holding a whole request is marked; a kept-alive one that has taken in bytes
// the library has not yet parsed is passed over this time. A few tries bound the time spent here.
bool Connections::MakeRoom(const Entry* keep) {
  std::vector<Entry*> passed;
  for (int tries = 0; tries < 8; ++tries) {
    Entry* victim = Victim(keep, passed);
    if (!victim) return false;
    if (WholeRequestWaiting(victim->fd, victim->state == kArriving)) {
      victim->whole = true;
      continue;
    }
    if (victim->served && victim->state == kWaiting && BytesReceived(victim->fd) > victim->baseline) {
      passed.push_back(victim);
      continue;
    }
    Shut(*victim);
    ++evicted_;
    return true;
  }
  return false;
}

void Connections::Closed(Entry* e) { e->owner->Remove(e); }

void Connections::Remove(Entry* e) {
  std::lock_guard lock(mutex_);
  if (!e->address.empty()) {
    auto at = perAddress_.find(e->address);
    if (at != perAddress_.end() && --at->second == 0) perAddress_.erase(at);
  }
  if (e->shut) --closing_;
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

void Connections::Answered(Entry* e, std::optional<size_t> requestBytes) {
  // No body is ever read, so the requests answered so far are every byte taken in up to
  // the next request: added up here, no call into the kernel per request. The library
  // does not count blank lines before a request line; after such a request an idle
  // connection reads as one whose next request has begun, and is bounded as that is.
  if (requestBytes) {
    e->baseline += *requestBytes;
  } else {
    // What the library has read so far: the next request may be in the kernel already.
    int unread = 0;
    if (ioctl(e->fd, FIONREAD, &unread) != 0) unread = 0;
    e->baseline = BytesReceived(e->fd) - static_cast<uint64_t>(std::max(unread, 0));
  }
  e->since = Now();
  e->whole = false;
  e->served = true;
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
  if (!e.shut) ++closing_;
  e.shut = true;
}

void Connections::Sweep() {
  std::lock_guard lock(mutex_);
  int64_t now = Now();
  int64_t bound = std::chrono::duration_cast<Clock::duration>(bound_).count();
  size_t live = 0;
  for (Entry* e : entries_) {
    if (e->shut) continue;
    ++live;
    if (!Started(*e)) continue;
    if (e->state == kArriving && now - e->since.load() > bound && !WholeRequestWaiting(e->fd, true)) {
      Shut(*e);
      ++timedOut_;
      --live;
    }
  }
  // Back under the cap after a burst let more in.
  for (int room = 0; live > cap_ && room < 256 && MakeRoom(nullptr); ++room) --live;
  if (now - lastReport_ < std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count()) return;
  lastReport_ = now;
  if (timedOut_)
    Logf("service: closed {} connections whose request did not arrive whole within {} ms", timedOut_, bound_.count());
  if (evicted_) Logf("service: near the connection cap, closed {} slow or idle connections to make room", evicted_);
  if (refused_) Logf("service: past the connection cap of {}, turned {} new connections away", cap_, refused_);
  if (overClient_)
    Logf("service: turned away {} connections from addresses that already had {} open", overClient_, perClient_);
  timedOut_ = evicted_ = refused_ = overClient_ = 0;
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
