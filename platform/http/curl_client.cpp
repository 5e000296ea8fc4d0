/*
 * Runs GET requests on one libcurl multi handle driven by a single worker thread. Get builds a
 * Transfer on the caller's thread and queues it in incoming_; Run adopts it, carries it out and
 * moves it to finished_; Poll then hands its result to the HttpRequest on the polling thread. The
 * mutex guards the two queues and the stop flag, and is not held while libcurl transfers or waits.
 * The worker fills in results but never marks a request done.
 */
#include <curl/curl.h>

#include <cassert>
#include <mutex>
#include <thread>
#include <algorithm>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/http/http.h"

namespace vt {
namespace {

// What one request needs while libcurl works on it. The easy handle keeps raw pointers to this
// object and its errorText, so it is held by unique_ptr and passes between queues without changing
// address.
struct Transfer {
  std::shared_ptr<HttpRequest> request;
  size_t maxBody = 0;
  CURL* easy = nullptr;
  std::string body;
  bool overflow = false;
  char errorText[CURL_ERROR_SIZE] = {};
  HttpResult result;

  // The handle must have left the multi handle by now; Run detaches it on completion and on
  // shutdown.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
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

// "" when libcurl would take the URL, else why not.
std::string UrlProblem(const std::string& url) {
  CURLU* u = curl_url();
  std::string problem;
  // With no flags set, libcurl does not guess a missing scheme, so a bare host name is refused
  // here too.
  if (CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    problem = curl_url_strerror(rc);
  } else {
    char* scheme = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    std::string s = scheme ? scheme : "";
    curl_free(scheme);
    if (s != "http" && s != "https") problem = "scheme is not http or https";
  }
  curl_url_cleanup(u);
  return problem;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(CurlTimeouts timeouts) : timeouts_(timeouts) {
    InitCurlOnce();
    multi_ = curl_multi_init();
    // Started last, because Run uses multi_ at once.
    worker_ = std::thread([this] { Run(); });
  }

  // The order matters: the flag is set under the lock, the wakeup cuts a wait in curl_multi_poll
  // short, and after the join no other thread uses the queues. The transfers left in them are
  // freed before the multi handle.
  ~CurlClient() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    incoming_.clear();
    finished_.clear();
    curl_multi_cleanup(multi_);
  }

  std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options) override {
    TheRecorder().http.push_back({CurrentFrame(), url});
    auto request = std::make_shared<HttpRequest>(url);
    if (std::string problem = UrlProblem(url); !problem.empty()) {
      Logf("http: cannot request '{}': {}", url, problem);
      HttpResult failed;
      failed.connectionError = true;
      failed.error = problem;
      request->Finish(std::move(failed));
      return request;
    }
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->maxBody = options.maxBody;
    t->easy = MakeEasy(url, *t);
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(t));
    }
    // Without this the worker could sleep for up to a second before it saw the new transfer.
    curl_multi_wakeup(multi_);
    return request;
  }

  void Poll(double) override {
    std::vector<std::unique_ptr<Transfer>> finished;
    {
      std::lock_guard lock(mutex_);
      // Taken out in one swap, so logging and Finish run without the lock and the worker is not
      // held up.
      finished.swap(finished_);
    }
    for (auto& t : finished) {
      if (t->overflow) Logf("http: answer of '{}' is larger than {} bytes", t->request->url(), t->maxBody);
      t->request->Finish(std::move(t->result));
    }
  }

 private:
  CURL* MakeEasy(const std::string& url, Transfer& t) {
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Lets Run get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for DNS time-outs off the main thread
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeouts_.totalMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, timeouts_.lowSpeedSeconds);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Vortank/" VT_VERSION);
    return e;
  }

  // CURLE_OK means only that the exchange completed, so a 404 is stored as status 404 with its
  // body, not as a connection error.
  static void Complete(Transfer& t, CURLcode code) {
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      t.result.status = static_cast<int>(status);
      t.result.body = std::move(t.body);
      return;
    }
    t.result.connectionError = true;
    if (t.overflow) {
      t.result.error = "body larger than " + std::to_string(t.maxBody) + " bytes";
    } else {
      // libcurl may leave errorText empty; the general text for the code then stands in.
      t.result.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
    }
  }

  void Run() {
    // Transfers attached to multi_. Only this thread touches the list, so it needs no lock.
    std::vector<std::unique_ptr<Transfer>> owned;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        for (auto& t : incoming_) {
          curl_multi_add_handle(multi_, t->easy);
          owned.push_back(std::move(t));
        }
        // The moves left null pointers behind, which the next round would otherwise dereference.
        incoming_.clear();
      }
      int stillRunning = 0;
      curl_multi_perform(multi_, &stillRunning);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // Must come before the handle is removed, since removal invalidates msg.
        Complete(*t, msg->data.result);
        curl_multi_remove_handle(multi_, t->easy);
        auto it = std::find_if(owned.begin(), owned.end(), [t](auto& p) { return p.get() == t; });
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(*it));
        owned.erase(it);
      }
      // Sleeps until a socket is ready, a libcurl timer is due, a wakeup arrives or 1000 ms pass.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Detaches what was still running, so the easy handles can be cleaned up when `owned` is
    // destroyed.
    for (auto& t : owned) curl_multi_remove_handle(multi_, t->easy);
  }

  CurlTimeouts timeouts_;
  CURLM* multi_ = nullptr;
  std::mutex mutex_;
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
