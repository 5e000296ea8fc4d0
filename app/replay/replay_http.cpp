/*
 * Two HTTP clients that settle a caller's request either inside Get or in a later Poll. The
 * recording one forwards to the client it wraps and reports each result before finishing the
 * caller's own request object. The replaying one makes no outside call: it finishes requests from
 * recorded answers looked up by the current frame, so it relies on the frame count matching the
 * recording's.
 */
#include "app/replay/replay_http.h"

#include <algorithm>

#include "platform/engine/recorder.h"
#include "platform/engine/service_slot.h"
#include "platform/http/scripted_http.h"

namespace vt::replay {

RecordingHttp::RecordingHttp(std::unique_ptr<HttpClient> inner, Answered answered)
    : inner_(std::move(inner)), answered_(std::move(answered)) {}

std::shared_ptr<HttpRequest> RecordingHttp::Get(const std::string& url, HttpOptions options) {
  auto inner = inner_->Get(url, options);
  auto outer = std::make_shared<HttpRequest>(url);
  // An answer already there is reported as immediate and never queued, so the replay can also
  // finish it within Get.
  if (inner->done()) {
    answered_(url, inner->result(), true);
    outer->Finish(inner->result());
  } else {
    pending_.push_back({inner, outer});
  }
  return outer;
}

void RecordingHttp::Poll(double gameTime) {
  inner_->Poll(gameTime);
  // In the order they were asked, which is the order a replay hands them over in.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (!it->inner->done()) {
      ++it;
      continue;
    }
    answered_(it->outer->url(), it->inner->result(), false);
    it->outer->Finish(it->inner->result());
    it = pending_.erase(it);
  }
}

void RecordHttp(RecordingHttp::Answered answered) {
  auto& slot = ServiceSlot<HttpClient, ScriptedHttp>();
  // A second call leaves the first wrapper and its callback in place and drops the new callback.
  if (dynamic_cast<RecordingHttp*>(slot.get())) return;
  slot = std::make_unique<RecordingHttp>(std::move(slot), std::move(answered));
}

ReplayHttp::ReplayHttp(std::vector<RecordedAnswer> answers) {
  for (auto& a : answers) answers_.emplace(a.frame, std::move(a));
}

std::shared_ptr<HttpRequest> ReplayHttp::Get(const std::string& url, HttpOptions) {
  TheRecorder().http.push_back({CurrentFrame(), url});
  auto request = std::make_shared<HttpRequest>(url);
  auto [first, last] = answers_.equal_range(CurrentFrame());
  for (auto it = first; it != last; ++it) {
    if (it->second.now && it->second.url == url) {
      request->Finish(it->second.result);
      // Used up, so a second request for the same URL on this frame takes the next recorded
      // answer.
      answers_.erase(it);
      return request;
    }
  }
  pending_.push_back(request);
  return request;
}

void ReplayHttp::Poll(double) {
  auto [first, last] = answers_.equal_range(CurrentFrame());
  for (auto it = first; it != last;) {
    // The oldest request still waiting for that URL; none when the replay has parted.
    auto waiting = std::find_if(pending_.begin(), pending_.end(),
                                [&](const auto& r) { return r->url() == it->second.url; });
    // Immediate answers are left to Get. One that finds no request stays in the map, but later
    // frames look only under their own number.
    if (it->second.now || waiting == pending_.end()) {
      ++it;
      continue;
    }
    (*waiting)->Finish(it->second.result);
    pending_.erase(waiting);
    it = answers_.erase(it);
  }
}

}  // namespace vt::replay
