#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/loaded_library.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/http/http.h"

namespace vt {
namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

// libcurl is loaded by the HTTP worker when the first request comes, not at exec: with
// its TLS stack, Kerberos, LDAP, SSH and the rest it is some twenty libraries the game
// would otherwise map and relocate before its first frame.
struct CurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_strerror) url_strerror = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_free) free = nullptr;
};
CurlApi curl;  // filled once by a worker, before it makes any handle

// "" once libcurl is loaded and initialised (the first call does it), else why not.
std::string LoadCurl() {
  static std::once_flag once;
  static std::string problem;
  std::call_once(once, [] {
    LoadedLibrary lib(kCurlLibrary);
    CurlApi api;
    lib.Get(api.global_init, "curl_global_init");
    lib.Get(api.easy_init, "curl_easy_init");
    lib.Get(api.easy_setopt, "curl_easy_setopt");
    lib.Get(api.easy_getinfo, "curl_easy_getinfo");
    lib.Get(api.easy_strerror, "curl_easy_strerror");
    lib.Get(api.easy_cleanup, "curl_easy_cleanup");
    lib.Get(api.multi_init, "curl_multi_init");
    lib.Get(api.multi_add_handle, "curl_multi_add_handle");
    lib.Get(api.multi_remove_handle, "curl_multi_remove_handle");
    lib.Get(api.multi_perform, "curl_multi_perform");
    lib.Get(api.multi_info_read, "curl_multi_info_read");
    lib.Get(api.multi_poll, "curl_multi_poll");
    lib.Get(api.multi_wakeup, "curl_multi_wakeup");
    lib.Get(api.multi_cleanup, "curl_multi_cleanup");
    lib.Get(api.url, "curl_url");
    lib.Get(api.url_set, "curl_url_set");
    lib.Get(api.url_get, "curl_url_get");
    lib.Get(api.url_strerror, "curl_url_strerror");
    lib.Get(api.url_cleanup, "curl_url_cleanup");
    lib.Get(api.free, "curl_free");
    if (!lib.ok()) {
      problem = lib.problem();
      return;
    }
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      problem = "curl_global_init failed";
      return;
    }
    curl = api;
  });
  return problem;
}

struct Transfer {
  std::shared_ptr<HttpRequest> request;
  size_t maxBody = 0;
  CURL* easy = nullptr;
  std::string problem;  // why the URL was refused or libcurl could not be had
  std::string body;
  bool overflow = false;
  char errorText[CURL_ERROR_SIZE] = {};
  HttpResult result;

  ~Transfer() {
    if (easy) curl.easy_cleanup(easy);
  }
};

// libcurl's own size limit trusts Content-Length, so an endless chunked body would run
// until the time-out; counting here stops it at the cap.
size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * count;
  // With a cap of 65536 and 65000 bytes held, a chunk of 536 still fits and one of 537 aborts.
  if (t->body.size() + len > t->maxBody) {
    t->overflow = true;
    return 0;  // any short count aborts the transfer with CURLE_WRITE_ERROR
  }
  t->body.append(data, len);
  return len;
}

// "" when the URL has the shape libcurl takes (an http or https scheme, then an
// authority with a host and balanced brackets), else why not. Checked without libcurl,
// so a bad URL is done at once even before the library is loaded; the worker asks
// libcurl's own parser too.
std::string UrlShapeProblem(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return "no scheme";
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return "scheme is not http or https";
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return "a space or control character";
  const size_t hostStart = colon + 3;
  const std::string authority = url.substr(hostStart, url.find_first_of("/?#", hostStart) - hostStart);
  const std::string host = authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
  if (host.empty() || host[0] == ':') return "no host";
  if (host[0] == '[' && host.find(']') == std::string::npos) return "an unclosed bracket in the host";
  return "";
}

// "" when libcurl would take the URL, else why not (libcurl loaded).
std::string UrlProblem(const std::string& url) {
  CURLU* u = curl.url();
  std::string problem;
  if (CURLUcode rc = curl.url_set(u, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    problem = curl.url_strerror(rc);
  } else {
    char* scheme = nullptr;
    curl.url_get(u, CURLUPART_SCHEME, &scheme, 0);
    std::string sc = scheme ? scheme : "";
    curl.free(scheme);
    if (sc != "http" && sc != "https") problem = "scheme is not http or https";
  }
  curl.url_cleanup(u);
  return problem;
}

class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(CurlTimeouts timeouts) : timeouts_(timeouts) {
    worker_ = std::thread([this] { Run(); });
  }

  ~CurlClient() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      if (multi_) curl.multi_wakeup(multi_);
    }
    wake_.notify_one();
    worker_.join();
    incoming_.clear();
    finished_.clear();
  }

  std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options) override {
    TheRecorder().http.push_back({CurrentFrame(), url});
    auto request = std::make_shared<HttpRequest>(url);
    if (std::string problem = UrlShapeProblem(url); !problem.empty()) {
      Refuse(*request, problem);
      return request;
    }
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->maxBody = options.maxBody;
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(t));
      if (multi_) curl.multi_wakeup(multi_);
    }
    wake_.notify_one();
    return request;
  }

  void Poll(double) override {
    std::vector<std::unique_ptr<Transfer>> finished;
    {
      std::lock_guard lock(mutex_);
      finished.swap(finished_);
    }
    for (auto& t : finished) {
      if (!t->problem.empty()) {
        Refuse(*t->request, t->problem);
        continue;
      }
      if (t->overflow) Logf("http: answer of '{}' is larger than {} bytes", t->request->url(), t->maxBody);
      t->request->Finish(std::move(t->result));
    }
  }

 private:
  static void Refuse(HttpRequest& request, const std::string& problem) {
    Logf("http: cannot request '{}': {}", request.url(), problem);
    HttpResult failed;
    failed.connectionError = true;
    failed.error = problem;
    request.Finish(std::move(failed));
  }

  CURL* MakeEasy(const std::string& url, Transfer& t) {
    CURL* e = curl.easy_init();
    curl.easy_setopt(e, CURLOPT_URL, url.c_str());
    curl.easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for DNS time-outs off the main thread
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
    curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, timeouts_.totalMs);
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, timeouts_.lowSpeedSeconds);
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(e, CURLOPT_USERAGENT, "Vortank/" VT_VERSION);
    return e;
  }

  static void Complete(Transfer& t, CURLcode code) {
    if (code == CURLE_OK) {
      long status = 0;
      curl.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      t.result.status = static_cast<int>(status);
      t.result.body = std::move(t.body);
      return;
    }
    t.result.connectionError = true;
    if (t.overflow) {
      t.result.error = "body larger than " + std::to_string(t.maxBody) + " bytes";
    } else {
      t.result.error = t.errorText[0] ? t.errorText : curl.easy_strerror(code);
    }
  }

  // Hands a transfer that never started back to Poll, which refuses it.
  void Refused(std::unique_ptr<Transfer> t, std::string problem) {
    t->problem = std::move(problem);
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(t));
  }

  void Run() {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !incoming_.empty(); });
      if (stop_) return;
    }
    // The first request: load libcurl here, off the frame.
    const std::string unloaded = LoadCurl();
    CURLM* multi = unloaded.empty() ? curl.multi_init() : nullptr;
    {
      std::lock_guard lock(mutex_);
      multi_ = multi;
    }
    std::vector<std::unique_ptr<Transfer>> owned;
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> taken;
      {
        std::unique_lock lock(mutex_);
        if (!multi) wake_.wait(lock, [&] { return stop_ || !incoming_.empty(); });
        if (stop_) break;
        taken.swap(incoming_);
      }
      for (auto& t : taken) {
        if (!multi) {
          Refused(std::move(t), "libcurl could not be loaded: " + unloaded);
          continue;
        }
        if (std::string problem = UrlProblem(t->request->url()); !problem.empty()) {
          Refused(std::move(t), problem);
          continue;
        }
        t->easy = MakeEasy(t->request->url(), *t);
        curl.multi_add_handle(multi, t->easy);
        owned.push_back(std::move(t));
      }
      if (!multi) continue;
      int stillRunning = 0;
      curl.multi_perform(multi, &stillRunning);
      int left = 0;
      while (CURLMsg* msg = curl.multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        Complete(*t, msg->data.result);
        curl.multi_remove_handle(multi, t->easy);
        auto it = std::find_if(owned.begin(), owned.end(), [t](auto& p) { return p.get() == t; });
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(*it));
        owned.erase(it);
      }
      curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    if (!multi) return;
    for (auto& t : owned) curl.multi_remove_handle(multi, t->easy);
    owned.clear();
    {
      std::lock_guard lock(mutex_);
      multi_ = nullptr;
    }
    curl.multi_cleanup(multi);
  }

  CurlTimeouts timeouts_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a request came or the client is going, before libcurl is loaded
  CURLM* multi_ = nullptr;                           // guarded by mutex_; the worker's, once loaded
  std::vector<std::unique_ptr<Transfer>> incoming_;  // guarded by mutex_
  std::vector<std::unique_ptr<Transfer>> finished_;  // guarded by mutex_
  bool stop_ = false;                                // guarded by mutex_
  std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlClient(CurlTimeouts timeouts) {
  return std::make_unique<CurlClient>(timeouts);
}

}  // namespace vt
