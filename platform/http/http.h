#pragma once
// HTTP GET for the game's web service. Requests run off the main thread; their results
// are handed over only inside Poll(), which the frame driver calls once per frame on the
// main thread, so game code reads a request's result without locks.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vt {

// A transfer that failed at the network level (refused, time-out, DNS, aborted, body too
// large) has connectionError set and an error text. Any completed HTTP response, whatever
// its status (3xx included, redirects are not followed), is not a connection error and
// carries its body as text.
struct HttpResult {
  bool connectionError = false;
  int status = 0;
  std::string body;
  std::string error;
};

class HttpRequest {
 public:
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}

  bool done() const { return done_; }
  // Only once done(); asking earlier is a programming error.
  const HttpResult& result() const;
  const std::string& url() const { return url_; }

  // For client implementations: hands the result over, once, on the main thread.
  void Finish(HttpResult result);

 private:
  std::string url_;
  HttpResult result_;
  bool done_ = false;
};

struct HttpOptions {
  // A body beyond this many bytes aborts the transfer (connection error).
  size_t maxBody = 64 * 1024;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Starts a GET. Never blocks. The returned request becomes done() only inside Poll(),
  // on the main thread; the one exception is a URL that does not parse (or is not http or
  // https), which comes back already done with a connection error and one "http: ..." log
  // line. Every call is recorded in TheRecorder().http with the current frame.
  virtual std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {}) = 0;
  // Called once per frame on the main thread with the game time in seconds: hands over
  // finished requests.
  virtual void Poll(double gameTime) = 0;
};

// Limits of the real client. The defaults are the game's; tests shorten them.
struct CurlTimeouts {
  long connectMs = 3000;
  long totalMs = 5000;
  long lowSpeedSeconds = 3;  // abort when below 1 byte/s for this long
};

// libcurl on one worker thread. The destructor stops and joins the worker; requests still
// running are dropped and never become done.
std::unique_ptr<HttpClient> MakeCurlClient(CurlTimeouts timeouts = {});

// The process-wide client. Until SetHttp is called it is a ScriptedHttp whose every
// endpoint answers with a connection error.
HttpClient& Http();
void SetHttp(std::unique_ptr<HttpClient> client);

// RFC 3986: unreserved characters (A-Z a-z 0-9 - . _ ~) kept, every other byte as %XX.
std::string PercentEncode(std::string_view text);

}  // namespace vt
