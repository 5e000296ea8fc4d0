#pragma once
// A fixed set of database connections handed out one at a time. A caller that finds
// every connection busy waits; the service sizes the pool to its worker threads, so
// that wait is rare.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace vt::server {

template <class Conn>
class Pool {
 public:
  class Lease {
   public:
    Lease(Pool* pool, std::unique_ptr<Conn> conn) : pool_(pool), conn_(std::move(conn)) {}
    Lease(Lease&&) = default;
    ~Lease() {
      if (conn_) pool_->Return(std::move(conn_));
    }
    Conn& operator*() { return *conn_; }
    Conn* operator->() { return conn_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Conn> conn_;
  };

  void Add(std::unique_ptr<Conn> conn) { Return(std::move(conn)); }
  size_t Size() {
    std::lock_guard lock(mutex_);
    return idle_.size();
  }

  Lease Take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !idle_.empty(); });
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    return Lease(this, std::move(conn));
  }

 private:
  void Return(std::unique_ptr<Conn> conn) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(conn));
    }
    ready_.notify_one();
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Conn>> idle_;
};

}  // namespace vt::server
