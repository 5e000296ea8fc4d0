#include "server/service.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <functional>

#include "platform/engine/log.h"
#include "server/query.h"

namespace vt::server {
namespace {

using Clock = std::chrono::steady_clock;

enum class Route { Name, Ranking, Health, Ready, Unknown };

Route RouteOf(std::string_view path) {
  if (path == "/Vortank/randomName.php") return Route::Name;
  if (path == "/Vortank/ranking.php") return Route::Ranking;
  if (path == "/healthz") return Route::Health;
  if (path == "/readyz") return Route::Ready;
  return Route::Unknown;
}

void MhdLog(void*, const char* fmt, va_list ap) {
  char buf[512];
  vsnprintf(buf, sizeof buf, fmt, ap);
  size_t n = strlen(buf);
  while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = '\0';
  Logf("service: http: {}", buf);
}

MHD_Result Reply(MHD_Connection* c, unsigned status, std::string_view body, int retryAfter = 0) {
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET");
  if (retryAfter > 0) MHD_add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(retryAfter).c_str());
  MHD_Result ok = MHD_queue_response(c, status, r);
  MHD_destroy_response(r);
  return ok;
}

std::string_view ClientKey(MHD_Connection* c) {
  auto info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  const sockaddr* sa = info->client_addr;
  if (sa->sa_family == AF_INET) {
    auto in = reinterpret_cast<const sockaddr_in*>(sa);
    return {reinterpret_cast<const char*>(&in->sin_addr), sizeof in->sin_addr};
  }
  if (sa->sa_family == AF_INET6) {
    auto in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    return {reinterpret_cast<const char*>(&in6->sin6_addr), sizeof in6->sin6_addr};
  }
  return {};
}

}  // namespace

struct Service::Request {
  Clock::time_point start = Clock::now();
  Route route = Route::Unknown;
  Target target;
  std::string raw;  // the target as received; `target` points into it
  std::string method;
  unsigned status = 0;
  bool called = false;
  bool answered = false;
};

namespace {


void* OnUri(void* cls, const char* uri, MHD_Connection*) { return static_cast<Service*>(cls)->Begin(uri); }

MHD_Result OnRequest(void* cls, MHD_Connection* c, const char*, const char* method, const char*, const char*,
                     size_t* uploadSize, void** reqCls) {
  auto* req = static_cast<Service::Request*>(*reqCls);
  if (!req) return MHD_NO;
  // A plain GET is answered on the second call, once the library has the whole request;
  // answering on the first keeps the connection from being reused. Anything with a body
  // is answered at once, before the body is read, and the library then closes that
  // connection: no endpoint wants a body.
  bool hasBody = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH) ||
                 MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
  if (!req->called && !hasBody && std::strcmp(method, "GET") == 0) {
    req->called = true;
    return MHD_YES;
  }
  if (*uploadSize) {
    *uploadSize = 0;
    return MHD_YES;
  }
  return static_cast<MHD_Result>(static_cast<Service*>(cls)->Handle(c, req, method));
}

void OnCompleted(void* cls, MHD_Connection*, void** reqCls, MHD_RequestTerminationCode) {
  if (*reqCls) static_cast<Service*>(cls)->End(static_cast<Service::Request*>(*reqCls));
  *reqCls = nullptr;
}

}  // namespace

Service::Service(Board& board, Store& store, AccessLog& log, ServiceOptions options)
    : board_(board), store_(store), log_(log), options_(std::move(options)),
      limiter_(options_.rateLimit, options_.rateBurst) {}

Service::~Service() { Stop(); }

Service::Request* Service::Begin(const char* uri) {
  ++inFlight_;
  auto* req = new Request;
  req->raw = uri ? uri : "";
  req->target = ParseTarget(req->raw);
  req->route = RouteOf(req->target.path);
  return req;
}

int Service::Handle(MHD_Connection* c, Request* req, const char* method) {
  if (req->answered) return MHD_YES;
  req->answered = true;
  req->method = method ? method : "";
  auto reply = [&](unsigned status, std::string_view body, int retryAfter = 0) {
    req->status = status;
    return Reply(c, status, body, retryAfter);
  };
  if (int wait = limiter_.Check(ClientKey(c), Clock::now())) return reply(429, "too many requests\n", wait);
  if (req->route == Route::Unknown) return reply(404, "not found\n");
  if (req->method != "GET") return reply(405, "method not allowed\n");
  if (!req->target.ok) return reply(400, fmt::format("bad request: {}\n", req->target.error));
  switch (req->route) {
    case Route::Name: return reply(200, board_.NameAnswer(req->target.userId));
    case Route::Ranking: return reply(200, board_.RankingAnswer(req->target.userId));
    case Route::Health: return reply(200, "ok\n");
    case Route::Ready: return Ready() ? reply(200, "ready\n") : reply(503, "database unreachable\n");
    case Route::Unknown: break;
  }
  return reply(404, "not found\n");
}

void Service::End(Request* req) {
  if (log_.Enabled()) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - req->start).count();
    std::string_view path = req->target.path;
    if (path.empty()) path = req->raw.substr(0, req->raw.find('?'));
    // A rejected id is hashed as received: the log still tells one bad client from many.
    std::string_view id = req->target.ok ? std::string_view(req->target.userId) : std::string_view(req->raw);
    log_.Write(req->method.empty() ? "-" : req->method, path, req->status, micros, ShortHash(id));
  }
  delete req;
  --inFlight_;
}

bool Service::Start() {
  sockaddr_storage addr{};
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, options_.address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(options_.port);
  } else if (inet_pton(AF_INET6, options_.address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(options_.port);
    flags |= MHD_USE_IPv6;
  } else {
    Logf("service: listen address {} is not an IPv4 or IPv6 address", options_.address);
    return false;
  }
  unsigned threads = options_.threads ? options_.threads : std::max(1u, std::thread::hardware_concurrency());
  daemon_ = MHD_start_daemon(
      flags, options_.port, nullptr, nullptr, &OnRequest, this,
      MHD_OPTION_EXTERNAL_LOGGER, &MhdLog, nullptr,  // first, or earlier options log to stderr
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
      MHD_OPTION_THREAD_POOL_SIZE, threads,
      MHD_OPTION_CONNECTION_LIMIT, options_.maxConnections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, options_.perClientConnections,
      MHD_OPTION_CONNECTION_TIMEOUT, options_.timeoutSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.requestMemory,
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
      MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
      MHD_OPTION_URI_LOG_CALLBACK, &OnUri, this,
      MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this,
      MHD_OPTION_END);
  if (!daemon_) {
    Logf("service: cannot listen on {} port {}", options_.address, options_.port);
    return false;
  }
  auto info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : options_.port;
  stopping_ = false;
  CheckReady();
  refresher_ = std::thread([this] { Every(options_.refreshMs, [this] { board_.Refresh(); }); });
  // Apart from the board's reloads, so a long reload does not read as a database that
  // stopped answering.
  readyChecker_ = std::thread([this] { Every(options_.readyCheckMs, [this] { CheckReady(); }); });
  Logf("service: listening on {} port {} with {} threads, {} backend", options_.address, port_, threads,
       store_.Backend());
  return true;
}

void Service::Every(int ms, const std::function<void()>& work) {
  std::unique_lock lock(refreshMutex_);
  while (!stopping_) {
    refreshWake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
    if (stopping_) break;
    lock.unlock();
    work();
    lock.lock();
  }
}

// A frozen database does not fail a ping, it never answers it: so readiness lapses on its
// own soon after the last good answer instead of waiting for the ping to fail.
constexpr auto kReadyGrace = std::chrono::milliseconds(750);

bool Service::Ready() const { return Clock::now().time_since_epoch().count() < readyUntil_.load(std::memory_order_relaxed); }

void Service::CheckReady() {
  bool ok = store_.Ping();
  readyUntil_.store(ok ? (Clock::now() + kReadyGrace).time_since_epoch().count() : 0, std::memory_order_relaxed);
}

void Service::Stop() {
  if (!daemon_) return;
  MHD_socket listener = MHD_quiesce_daemon(daemon_);
  if (listener != MHD_INVALID_SOCKET) close(listener);
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.drainMs);
  while (inFlight_.load() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  {
    std::lock_guard lock(refreshMutex_);
    stopping_ = true;
  }
  refreshWake_.notify_all();
  if (refresher_.joinable()) refresher_.join();
  if (readyChecker_.joinable()) readyChecker_.join();
  log_.Flush();
  Logf("service: stopped listening on port {}", port_);
}

}  // namespace vt::server
