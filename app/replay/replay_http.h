#pragma once
// HTTP as a replay sees it: a recording client that passes every request to the real one
// (or the scripted one) and reports each answer on the frame it was handed over, and a
// replaying client that hands the recorded answers over on the same frames.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/http.h"

namespace vt::replay {

class RecordingHttp : public HttpClient {
 public:
  // `now` is true for an answer that came back from Get itself (a URL that does not parse).
  using Answered = std::function<void(const std::string& url, const HttpResult& result, bool now)>;
  RecordingHttp(std::unique_ptr<HttpClient> inner, Answered answered);
  std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {}) override;
  void Poll(double gameTime) override;

 private:
  struct Pending {
    std::shared_ptr<HttpRequest> inner, outer;
  };
  std::unique_ptr<HttpClient> inner_;
  Answered answered_;
  std::vector<Pending> pending_;
};

// Wraps the installed client in a RecordingHttp, once.
void RecordHttp(RecordingHttp::Answered answered);

struct RecordedAnswer {
  int64_t frame = 0;
  std::string url;
  HttpResult result;
  bool now = false;
};

class ReplayHttp : public HttpClient {
 public:
  explicit ReplayHttp(std::vector<RecordedAnswer> answers);
  std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {}) override;
  void Poll(double gameTime) override;

 private:
  std::multimap<int64_t, RecordedAnswer> answers_;
  std::vector<std::shared_ptr<HttpRequest>> pending_;
};

}  // namespace vt::replay
