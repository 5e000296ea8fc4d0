#pragma once
// The headless HTTP client: answers by endpoint as a scenario scripts it, on game time.
// Its owner names the endpoints: a URL containing an endpoint's path belongs to it;
// anything else answers with a connection error.
#include <map>
#include <string>
#include <vector>

#include "platform/http/http.h"

namespace vt {

class ScriptedHttp : public HttpClient {
 public:
  struct Endpoint {
    std::string name;
    std::string path;
  };
  // Without endpoints (the process-wide default) every request fails to connect.
  ScriptedHttp() = default;
  explicit ScriptedHttp(std::vector<Endpoint> endpoints) : endpoints_(std::move(endpoints)) {}

  // The endpoint name of a URL, or "" when it is none of them.
  std::string EndpointOf(const std::string& url) const;

  // Each setter changes how later requests of the endpoint end; requests already made keep
  // the behaviour they were made with. The default is SetError.
  void SetOk(const std::string& endpoint, std::string body);
  void SetStatus(const std::string& endpoint, int status, std::string body);
  void SetError(const std::string& endpoint);
  void SetNever(const std::string& endpoint);
  // Later answers arrive at the first Poll at least `seconds` of game time after the
  // request (measured from the last Poll before it). Without a delay an answer is done at
  // the next Poll, i.e. the next frame. Independent of the answer setters above.
  void SetDelay(const std::string& endpoint, double seconds);

  std::shared_ptr<HttpRequest> Get(const std::string& url, HttpOptions options = {}) override;
  void Poll(double gameTime) override;

 private:
  enum class Kind { Ok, Error, Never };
  struct Behaviour {
    Kind kind = Kind::Error;
    int status = 0;
    std::string body;
    double delay = 0;
  };
  struct Pending {
    std::shared_ptr<HttpRequest> request;
    HttpResult result;
    double dueTime;
  };

  std::vector<Endpoint> endpoints_;
  std::map<std::string, Behaviour> behaviours_;
  std::vector<Pending> pending_;
  double lastPollTime_ = 0;
};

}  // namespace vt
