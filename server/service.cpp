#include "server/service.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <functional>

#include "platform/engine/log.h"
#include "protocol/endpoints.h"
#include "server/query.h"
#include "server/resident.h"

namespace vt::server {

namespace {
int64_t NowSecond() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void LibraryLog::Line(std::string_view text) {
  std::lock_guard lock(mutex_);
  Roll(NowSecond());
  if (lines_++ < kLinesPerSecond) {
    Logf("service: http: {}", text);
  } else {
    ++held_;
  }
}

void LibraryLog::Flush() {
  std::lock_guard lock(mutex_);
  Roll(NowSecond());
}

void LibraryLog::Roll(int64_t second) {
  if (second == second_) return;
  if (held_) Logf("service: http: {} more lines like these in one second", held_);
  second_ = second;
  lines_ = 0;
  held_ = 0;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSweepMs = 250;
constexpr size_t kMetricsConnections = 16;

enum class Route { Name, Ranking, Health, Ready, Page, Style, Icon, Api, Metrics, Unknown };
// The endpoint label of each route in /metrics, in the order above.
const std::vector<std::string> kEndpointNames = {"name",    "ranking",         "healthz", "readyz", "page", "stylesheet",
                                                 "favicon", "api_leaderboard", "metrics", "other"};

Route RouteOf(std::string_view path) {
  if (path == kNamePath) return Route::Name;
  if (path == kRankingPath) return Route::Ranking;
  if (path == "/healthz") return Route::Health;
  if (path == "/readyz") return Route::Ready;
  if (path == "/" || path == "/leaderboard") return Route::Page;
  if (path == "/leaderboard.css") return Route::Style;
  // Browsers ask for /favicon.ico whatever the page links; they take a PNG there too.
  if (path == "/favicon.png" || path == "/favicon.ico") return Route::Icon;
  if (path == "/api/leaderboard") return Route::Api;
  if (path == "/metrics") return Route::Metrics;
  return Route::Unknown;
}

// What an answer is, beside its status and body.
struct Kind {
  const char* type = "text/plain; charset=utf-8";
  bool page = false;  // served to browsers: locked down by a Content-Security-Policy
};
constexpr Kind kHtml{"text/html; charset=utf-8", true};
constexpr Kind kCss{"text/css; charset=utf-8", true};
constexpr Kind kJson{"application/json", true};
constexpr Kind kPng{"image/png", false};
constexpr Kind kPrometheus{"text/plain; version=0.0.4; charset=utf-8", false};

// "1.2.3.4:9100" or "[::1]:9100".
bool SplitHostPort(std::string_view text, std::string& host, uint16_t& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  std::string_view h = text.substr(0, colon), p = text.substr(colon + 1);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  unsigned value = 0;
  for (char c : p) {
    if (c < '0' || c > '9' || value > 65535) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535 || h.empty()) return false;
  host = std::string(h);
  port = static_cast<uint16_t>(value);
  return true;
}

void MhdLog(void* cls, const char* fmt, va_list ap) {
  char buf[512];
  vsnprintf(buf, sizeof buf, fmt, ap);
  size_t n = strlen(buf);
  while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = '\0';
  static_cast<LibraryLog*>(cls)->Line(buf);
}

MHD_Result Reply(MHD_Connection* c, unsigned status, std::string_view body, int retryAfter = 0, Kind kind = {},
                 bool last = false) {
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, kind.type);
  MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  if (kind.page) {
    MHD_add_response_header(r, "Content-Security-Policy", kPageSecurityPolicy);
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
  }
  // The library closes the connection after an answer that says so.
  if (last) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  if (retryAfter > 0) MHD_add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(retryAfter).c_str());
  MHD_Result ok = MHD_queue_response(c, status, r);
  MHD_destroy_response(r);
  return ok;
}

Connections::Entry* EntryOf(MHD_Connection* c) {
  auto info = c ? MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT) : nullptr;
  return info ? static_cast<Connections::Entry*>(info->socket_context) : nullptr;
}

MHD_Result CountHost(void* cls, MHD_ValueKind, const char* key, const char*) {
  if (strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) ++*static_cast<int*>(cls);
  return MHD_YES;
}

// What is wrong with the request's headers that the library lets through, or null. The
// library keeps the headers in one buffer, in order, each key after the value before it
// with only the line break (turned into NULs) and blanks between; it cuts a value at a
// NUL byte, so the rest of that line is left in the gap, and it moves the key of a
// folded line ("X: a" then " b") somewhere else in its memory. Only the bytes between
// one header's value and the next header's key are read.
const char* HeaderFault(MHD_Connection* c) {
  struct Walk {
    const char* end = nullptr;  // of the last value
    const char* fault = nullptr;
  } walk;
  MHD_get_connection_values_n(
      c, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value, size_t valueSize) {
        auto& w = *static_cast<Walk*>(cls);
        if (!key || !value) return MHD_YES;
        if (w.end) {
          auto from = reinterpret_cast<uintptr_t>(w.end), to = reinterpret_cast<uintptr_t>(key);
          if (to < from || to - from > 64) {
            w.fault = "bad request: folded header line\n";
            return MHD_NO;
          }
          for (const char* p = w.end; p < key; ++p)
            if (*p != '\0' && *p != '\r' && *p != '\n' && *p != ' ' && *p != '\t') {
              w.fault = "bad request: NUL byte in a header\n";
              return MHD_NO;
            }
        }
        if (keySize == 4 && strncasecmp(key, MHD_HTTP_HEADER_HOST, 4) == 0)
          for (size_t i = 0; i < valueSize; ++i)
            if (static_cast<unsigned char>(value[i]) <= ' ' || value[i] == 0x7f) {
              w.fault = "bad request: the Host header holds a blank or a control byte\n";
              return MHD_NO;
            }
        w.end = value + valueSize;
        return MHD_YES;
      },
      &walk);
  return walk.fault;
}

}  // namespace

struct Service::Request {
  Clock::time_point start = Clock::now();
  Route route = Route::Unknown;
  Target target;
  std::string raw;  // the target as received; `target` points into it
  const char* rawAt = nullptr;  // where the library keeps it, to find a target cut short
  std::string method;
  unsigned status = 0;
  bool arrived = false;
  bool called = false;
  bool answered = false;
};

namespace {

void* OnUri(void* cls, const char* uri, MHD_Connection* c) {
  auto* service = static_cast<Service*>(cls);
  if (auto* e = EntryOf(c)) Connections::LineArrived(e);
  return service->Begin(uri);
}

void OnConnection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
  auto& tracker = *static_cast<Connections*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    auto peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    const sockaddr* addr = peer ? peer->client_addr : nullptr;
    socklen_t size = !addr ? 0 : addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    *context = fd ? tracker.Opened(fd->connect_fd, addr, size) : nullptr;
  } else if (*context) {
    Connections::Closed(static_cast<Connections::Entry*>(*context));
    *context = nullptr;
  }
}

MHD_Result OnRequest(void* cls, MHD_Connection* c, const char*, const char* method, const char* version,
                     const char*, size_t* uploadSize, void** reqCls) {
  auto* req = static_cast<Service::Request*>(*reqCls);
  if (!req) return MHD_NO;
  if (!req->arrived) {
    req->arrived = true;
    if (auto* e = EntryOf(c)) Connections::HeadersArrived(e);
  }
  // A plain GET is answered on the second call, once the library has the whole request;
  // answering on the first keeps the connection from being reused. Anything with a body
  // is answered at once, before the body is read, and the library then closes that
  // connection: no endpoint wants a body.
  bool hasBody = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH) ||
                 MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
  bool plain = std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0;
  if (!req->called && !hasBody && plain) {
    req->called = true;
    return MHD_YES;
  }
  if (*uploadSize) {
    *uploadSize = 0;
    return MHD_YES;
  }
  return static_cast<MHD_Result>(static_cast<Service*>(cls)->Handle(c, req, method, version));
}

// Headers a proxy adds: a request carrying one came through something, even from loopback.
bool Forwarded(MHD_Connection* c) {
  for (const char* h : {"X-Forwarded-For", "Forwarded", "X-Real-IP"})
    if (MHD_lookup_connection_value(c, MHD_HEADER_KIND, h)) return true;
  return false;
}

// Every X-Forwarded-For header of the request, in order, as one list.
std::string ForwardedFor(MHD_Connection* c) {
  std::string all;
  MHD_get_connection_values(
      c, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) {
        if (key && value && strcasecmp(key, "X-Forwarded-For") == 0) {
          auto& out = *static_cast<std::string*>(cls);
          if (!out.empty()) out += ',';
          out += value;
        }
        return MHD_YES;
      },
      &all);
  return all;
}

void OnCompleted(void* cls, MHD_Connection* c, void** reqCls, MHD_RequestTerminationCode) {
  auto* service = static_cast<Service*>(cls);
  if (auto* e = EntryOf(c)) {
    auto size = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    Connections::Answered(e, size ? std::optional<size_t>(size->header_size) : std::nullopt);
  }
  if (*reqCls) service->End(static_cast<Service::Request*>(*reqCls));
  *reqCls = nullptr;
}

}  // namespace

Service::Service(Board& board, Store& store, AccessLog& log, ServiceOptions options)
    : board_(board),
      store_(store),
      log_(log),
      options_(std::move(options)),
      limiter_(options_.rateLimit, options_.rateBurst),
      metrics_(kEndpointNames),
      page_(options_.skinLooks) {}

Service::~Service() { Stop(); }

Service::Request* Service::Begin(const char* uri) {
  ++inFlight_;
  auto* req = new Request;
  req->raw = uri ? uri : "";
  req->rawAt = uri;
  req->target = ParseTarget(req->raw);
  req->route = RouteOf(req->target.path);
  return req;
}

// The library hands the target over as a C string, so a raw NUL byte in it cuts it short
// unseen. The library keeps the request line in one buffer and the version follows the
// target there: a target that ends before the space in front of the version was cut.
// Only the addresses are compared; nothing past the target is read.
bool TargetCut(const char* rawAt, size_t rawSize, const char* version) {
  if (!rawAt || !version) return false;
  auto at = reinterpret_cast<uintptr_t>(rawAt), v = reinterpret_cast<uintptr_t>(version);
  return v > at && v - at < (1u << 20) && v - at > rawSize + 1;
}

int Service::Handle(MHD_Connection* c, Request* req, const char* method, const char* version) {
  if (req->answered) return MHD_YES;
  req->answered = true;
  req->method = method ? method : "";
  auto reply = [&](unsigned status, std::string_view body, int retryAfter = 0, Kind kind = {}) {
    req->status = status;
    return Reply(c, status, body, retryAfter, kind, draining_.load());
  };
  // The metrics address answers /metrics alone; elsewhere /metrics is not there for
  // anyone but a loopback client, and it is not rate-limited, so a scraper is never shut out.
  if ((req->route == Route::Metrics && !MetricsAllowed(c)) || (req->route != Route::Metrics && OnMetricsAddress(c))) {
    req->route = Route::Unknown;
    return reply(404, "not found\n");
  }
  if (req->route != Route::Metrics && limiter_.Enabled()) {
    if (int wait = limiter_.Check(ClientOf(c), Clock::now())) {
      metrics_.RateLimited();
      return reply(429, "too many requests\n", wait);
    }
  }
  int hosts = 0;
  MHD_get_connection_values(c, MHD_HEADER_KIND, &CountHost, &hosts);
  bool http11 = version && std::strcmp(version, MHD_HTTP_VERSION_1_1) == 0;
  if (hosts > 1) return reply(400, "bad request: more than one Host header\n");
  if (hosts == 0 && http11) return reply(400, "bad request: no Host header\n");
  if (TargetCut(req->rawAt, req->raw.size(), version)) return reply(400, "bad request: NUL byte in the target\n");
  if (const char* fault = HeaderFault(c)) return reply(400, fault);
  if (req->route == Route::Unknown) return reply(404, "not found\n");
  if (req->method != "GET" && req->method != "HEAD") return reply(405, "method not allowed\n");
  if (!req->target.ok) return reply(400, fmt::format("bad request: {}\n", req->target.error));
  switch (req->route) {
    case Route::Page: return reply(200, page_.Html(board_.Top(kLeaderboardRows), board_.Players()), 0, kHtml);
    case Route::Style: return reply(200, page_.Stylesheet(), 0, kCss);
    case Route::Icon: return reply(200, FaviconPng(), 0, kPng);
    case Route::Api: {
      size_t limit = kLeaderboardRows;
      if (req->target.limit) {
        const std::string& text = *req->target.limit;
        bool digits = !text.empty() && text.size() <= 9 &&
                      std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (!digits || std::stoul(text) == 0) return reply(400, "bad request: limit must be a number from 1\n");
        limit = std::min<size_t>(std::stoul(text), kLeaderboardRows);
      }
      return reply(200, LeaderboardPage::Json(board_.Top(limit)), 0, kJson);
    }
    case Route::Metrics: return reply(200, MetricsText(), 0, kPrometheus);
    case Route::Name: return reply(200, board_.NameAnswer(req->target.userId));
    case Route::Ranking: return reply(200, board_.RankingAnswer(req->target.userId));
    case Route::Health: return reply(200, "ok\n");
    case Route::Ready: return Ready() ? reply(200, "ready\n") : reply(503, "database unreachable\n");
    case Route::Unknown: break;
  }
  return reply(404, "not found\n");
}

void Service::End(Request* req) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - req->start).count();
  if (req->status) metrics_.Record(static_cast<size_t>(req->route), req->status, micros);
  if (log_.Enabled()) {
    std::string_view path = req->target.path;
    if (path.empty()) path = req->raw.substr(0, req->raw.find('?'));
    // A rejected id is hashed as received: the log still tells one bad client from many.
    std::string_view id = req->target.ok ? std::string_view(req->target.userId) : std::string_view(req->raw);
    log_.Write(req->method.empty() ? "-" : req->method, path, req->status, micros, ShortHash(id));
  }
  delete req;
  --inFlight_;
}

namespace {

// The socket address of `address` and `port`; false when the address is neither IPv4 nor IPv6.
bool SocketAddress(const std::string& address, uint16_t port, sockaddr_storage& addr, unsigned& flags) {
  addr = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    return true;
  }
  if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    flags |= MHD_USE_IPv6;
    return true;
  }
  return false;
}

// Whether binding `addr` alone fails because the port is taken; asked after the library
// could not listen, to say why.
bool PortInUse(const sockaddr_storage& addr) {
  int fd = socket(addr.ss_family, SOCK_STREAM, 0);
  if (fd < 0) return false;
  socklen_t size = addr.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  bool inUse = bind(fd, reinterpret_cast<const sockaddr*>(&addr), size) != 0 && errno == EADDRINUSE;
  close(fd);
  return inUse;
}

uint16_t BoundPort(MHD_Daemon* d, uint16_t asked) {
  auto info = MHD_get_daemon_info(d, MHD_DAEMON_INFO_BIND_PORT);
  return info ? info->port : asked;
}

}  // namespace

bool Service::Start() {
  for (const auto& entry : options_.trustedProxies) {
    if (!trusted_.Add(entry)) {
      Logf("service: trusted proxy \"{}\" is not an address or a network (10.0.0.0/8)", entry);
      return false;
    }
  }
  sockaddr_storage addr{};
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG;
  unsigned metricsFlags = flags;
  if (!SocketAddress(options_.address, options_.port, addr, flags)) {
    Logf("service: listen address {} is not an IPv4 or IPv6 address", options_.address);
    return false;
  }
  unsigned threads = options_.threads ? options_.threads : std::max(1u, std::thread::hardware_concurrency());
  connections_ = std::make_unique<Connections>(options_.maxConnections, options_.perClientConnections, &trusted_,
                                               std::chrono::seconds(options_.requestTimeoutSeconds));
  draining_ = false;
  // SO_REUSEPORT only when asked. Left out, the option means the library's default,
  // SO_REUSEADDR, so a restart binds at once past the old connections' TIME_WAIT; given as
  // 0 it would turn that off too.
  MHD_OptionItem reuse[] = {{options_.reusePort ? MHD_OPTION_LISTENING_ADDRESS_REUSE : MHD_OPTION_END, 1, nullptr},
                            {MHD_OPTION_END, 0, nullptr}};
  daemon_ = MHD_start_daemon(
      flags, options_.port, nullptr, nullptr, &OnRequest, this,
      MHD_OPTION_EXTERNAL_LOGGER, &MhdLog, &libraryLog_,  // first, or earlier options log to stderr
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
      MHD_OPTION_THREAD_POOL_SIZE, threads,
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(connections_->LibraryLimit(threads)),
      MHD_OPTION_CONNECTION_TIMEOUT, options_.timeoutSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.requestMemory,
      // Room for a whole crowd reconnecting at once: a connection dropped from a full
      // backlog waits a second for its SYN to be sent again.
      MHD_OPTION_LISTEN_BACKLOG_SIZE, std::max(1024u, options_.maxConnections),
      MHD_OPTION_ARRAY, reuse,
      MHD_OPTION_URI_LOG_CALLBACK, &OnUri, this,
      MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this,
      MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, connections_.get(),
      MHD_OPTION_END);
  if (!daemon_) {
    if (PortInUse(addr)) {
      Logf("service: port {} in use", options_.port);
    } else {
      Logf("service: cannot listen on {} port {}", options_.address, options_.port);
    }
    return false;
  }
  port_ = BoundPort(daemon_, options_.port);
  if (!options_.metricsListen.empty()) {
    std::string host;
    uint16_t port = 0;
    sockaddr_storage maddr{};
    if (!SplitHostPort(options_.metricsListen, host, port) || !SocketAddress(host, port, maddr, metricsFlags)) {
      Logf("service: metrics address \"{}\" is not address:port", options_.metricsListen);
      Stop();
      return false;
    }
    // One thread and a few connections: it only answers scrapers. The same deadlines as
    // the main address, so slow clients there cannot hold every slot.
    metricsConnections_ = std::make_unique<Connections>(kMetricsConnections, 0, nullptr,
                                                        std::chrono::seconds(options_.requestTimeoutSeconds));
    metricsDaemon_ = MHD_start_daemon(
        metricsFlags, port, nullptr, nullptr, &OnRequest, this,
        MHD_OPTION_EXTERNAL_LOGGER, &MhdLog, &libraryLog_,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&maddr),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(metricsConnections_->LibraryLimit(1)),
        MHD_OPTION_CONNECTION_TIMEOUT, options_.timeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.requestMemory,
        MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, metricsConnections_.get(),
        MHD_OPTION_ARRAY, reuse,
        MHD_OPTION_URI_LOG_CALLBACK, &OnUri, this,
        MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this,
        MHD_OPTION_END);
    if (!metricsDaemon_) {
      if (PortInUse(maddr)) {
        Logf("service: port {} in use", port);
      } else {
        Logf("service: cannot listen for metrics on {}", options_.metricsListen);
      }
      Stop();
      return false;
    }
    metricsPort_ = BoundPort(metricsDaemon_, port);
  }
  stopping_ = false;
  threadsRunning_ = 3;
  CheckReady();
  refresher_ = std::thread([this] {
    Every(options_.refreshMs, [this] {
      if (board_.Refresh()) refreshedAt_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    });
  });
  refreshedAt_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  // Apart from the board's reloads, so a long reload does not read as a database that
  // stopped answering.
  readyChecker_ = std::thread([this] { Every(options_.readyCheckMs, [this] { CheckReady(); }); });
  guard_ = std::thread([this] {
    Every(kSweepMs, [this] {
      connections_->Sweep();
      if (metricsConnections_) metricsConnections_->Sweep();
      libraryLog_.Flush();
    });
  });
  Logf("service: listening on {} port {} with {} threads, {} backend", options_.address, port_, threads,
       store_.Backend());
  if (metricsDaemon_) Logf("service: metrics on {} (port {})", options_.metricsListen, metricsPort_);
  return true;
}

std::string Service::ClientOf(MHD_Connection* c) const {
  auto info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  Address peer = AddressOf(info ? info->client_addr : nullptr).value_or(Address{});
  if (trusted_.Empty() || !trusted_.Trusts(peer)) return peer.Key();
  return ClientKey(peer, ForwardedFor(c), trusted_);
}

bool Service::OnMetricsAddress(MHD_Connection* c) const {
  if (!metricsDaemon_) return false;
  auto* daemon = MHD_get_connection_info(c, MHD_CONNECTION_INFO_DAEMON);
  return daemon && daemon->daemon == metricsDaemon_;
}

bool Service::MetricsAllowed(MHD_Connection* c) const {
  if (metricsDaemon_) return OnMetricsAddress(c);
  // From loopback and not relayed: a balancer on the same machine forwards from loopback.
  auto info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  auto peer = AddressOf(info ? info->client_addr : nullptr);
  return peer && peer->Loopback() && !Forwarded(c);
}

std::string Service::MetricsText() {
  auto age = Clock::now().time_since_epoch().count() - refreshedAt_.load(std::memory_order_relaxed);
  return metrics_.Text({
      {"vortank_players", "Players held in memory.", static_cast<double>(board_.Players())},
      {"vortank_board_revision", "Store revision the board has applied.", static_cast<double>(board_.Revision())},
      {"vortank_board_refresh_age_seconds", "Seconds since the board last read the store successfully.",
       std::chrono::duration<double>(Clock::duration(age)).count()},
      {"vortank_ready", "1 while the database answers.", Ready() ? 1.0 : 0.0},
      {"vortank_http_connections_open", "Connections open on the service address.",
       static_cast<double>(connections_ ? connections_->Open() : 0)},
      {"process_resident_memory_bytes", "Resident set of the process.", ResidentKiB() * 1024.0},
  });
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
  --threadsRunning_;
  threadEnded_.notify_all();
}

// A frozen database does not fail a ping, it never answers it: so readiness lapses on its
// own soon after the last good answer instead of waiting for the ping to fail.
constexpr auto kReadyGrace = std::chrono::milliseconds(750);

bool Service::Ready() const { return Clock::now().time_since_epoch().count() < readyUntil_.load(std::memory_order_relaxed); }

void Service::CheckReady() {
  bool ok = store_.Ping();
  readyUntil_.store(ok ? (Clock::now() + kReadyGrace).time_since_epoch().count() : 0, std::memory_order_relaxed);
}

bool Service::Stop() {
  if (!daemon_) return true;
  MHD_socket listener = MHD_quiesce_daemon(daemon_);
  if (listener != MHD_INVALID_SOCKET) close(listener);
  // Every request already received is answered, and its answer closes the connection;
  // connections with nothing of a next request are closed.
  draining_ = true;
  auto deadline = Clock::now() + std::chrono::milliseconds(options_.drainMs);
  while (connections_->CloseIdle() > 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  if (metricsDaemon_) MHD_stop_daemon(metricsDaemon_);
  metricsDaemon_ = nullptr;
  log_.Flush();
  // A thread inside a call to a database that does not answer ends only when the call
  // gives up: it is waited for up to the same deadline, and no longer.
  bool ended = true;
  {
    std::unique_lock lock(refreshMutex_);
    stopping_ = true;
    refreshWake_.notify_all();
    ended = threadEnded_.wait_until(lock, std::max(deadline, Clock::now() + std::chrono::milliseconds(100)),
                                    [&] { return threadsRunning_ == 0; });
  }
  for (std::thread* t : {&refresher_, &readyChecker_, &guard_}) {
    if (!t->joinable()) continue;
    if (ended) {
      t->join();
    } else {
      t->detach();
    }
  }
  Logf("service: stopped listening on port {}", port_);
  if (!ended) Log("service: the database did not answer within the drain time-out; not waiting for it");
  return ended;
}

}  // namespace vt::server
