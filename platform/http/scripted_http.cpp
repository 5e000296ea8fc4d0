/*
 * Plays the part of a web service without a network. The setters store a behaviour per endpoint
 * name; Get settles the whole answer from it at once and queues it with a due time, and Poll moves
 * the clock on and finishes what is due.
 */
#include "platform/http/scripted_http.h"

#include "platform/engine/recorder.h"

namespace vt {
namespace {
// Lets 120 frames of 1/60 s count as exactly 2 s.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

std::string ScriptedHttp::EndpointOf(const std::string& url) const {
  // The first match in list order wins, so a path contained in another belongs after the longer
  // one.
  for (const auto& e : endpoints_)
    if (url.find(e.path) != std::string::npos) return e.name;
  return "";
}

void ScriptedHttp::SetOk(const std::string& endpoint, std::string body) {
  SetStatus(endpoint, 200, std::move(body));
}

void ScriptedHttp::SetStatus(const std::string& endpoint, int status, std::string body) {
  // The delay is left alone, so SetDelay may come before or after this.
  auto& b = behaviours_[endpoint];
  b.kind = Kind::Ok;
  b.status = status;
  b.body = std::move(body);
}

void ScriptedHttp::SetError(const std::string& endpoint) { behaviours_[endpoint].kind = Kind::Error; }

void ScriptedHttp::SetNever(const std::string& endpoint) { behaviours_[endpoint].kind = Kind::Never; }

void ScriptedHttp::SetDelay(const std::string& endpoint, double seconds) {
  behaviours_[endpoint].delay = seconds;
}

std::shared_ptr<HttpRequest> ScriptedHttp::Get(const std::string& url, HttpOptions options) {
  TheRecorder().http.push_back({CurrentFrame(), url});
  auto request = std::make_shared<HttpRequest>(url);
  Behaviour b;
  // A copy, so later setter calls cannot change this request; an endpoint without a behaviour gets
  // the default, an error with no delay.
  if (auto it = behaviours_.find(EndpointOf(url)); it != behaviours_.end()) b = it->second;
  // Never queued, so no Poll can finish it.
  if (b.kind == Kind::Never) return request;

  HttpResult result;
  if (b.kind == Kind::Ok && b.body.size() <= options.maxBody) {
    result.status = b.status;
    result.body = b.body;
  } else {
    result.connectionError = true;
    result.error = b.kind == Kind::Ok ? "body larger than the limit" : "scripted connection error";
  }
  // With the last Poll at 10 s and a delay of 2, it is due at 12 s.
  pending_.push_back({request, std::move(result), lastPollTime_ + b.delay});
  return request;
}

void ScriptedHttp::Poll(double gameTime) {
  lastPollTime_ = gameTime;
  // Taken out of the list before anyone sees them done, so a request made in reaction
  // waits for the next Poll.
  std::vector<Pending> due, waiting;
  for (auto& p : pending_) (gameTime + kTimeTolerance >= p.dueTime ? due : waiting).push_back(std::move(p));
  pending_ = std::move(waiting);
  for (auto& p : due) p.request->Finish(std::move(p.result));
}

}  // namespace vt
