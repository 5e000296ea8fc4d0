/*
 * Runs a parsed scenario against the engine and reports the outcome as an exit code: 0 when it
 * completes, 1 when a command fails, 2 when the text is malformed or unreadable. RunFile hands the
 * text to RunText, which parses it, resets the global engine state through Run, points the game's
 * folders at a temporary root and executes the commands in order, stopping at the first Failure.
 * Paths such as Class#1.field are resolved in the running scene from what the components' Describe
 * reports; press, call, set and several expectations share that lookup. DumpState turns the same
 * global state into JSON, both for printing and for dump expectations.
 */
#include "app/scenario/scenario_runner.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/scenario/headless_services.h"
#include "app/scenario/scenario_parser.h"
#include "app/scenario/virtual_pad.h"
#include "platform/engine/component_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "platform/http/scripted_http.h"
#include "platform/prefs/prefs.h"
#include "platform/services/ads.h"
#include "platform/services/review.h"
#include "platform/services/scripted_ads.h"
#include "platform/services/scripted_review.h"
#include "platform/services/scripted_share.h"
#include "platform/services/share.h"
#include "platform/services/system.h"
#include "platform/services/vibrator.h"

namespace vt::scenario {
namespace {

// Thrown to abandon the current command from any depth of helper. RunText prints the message with
// the command's line number; SetPath turns it into an error string instead, and ExpectNamed may
// reword it on the way up.
struct Failure {
  std::string message;
};

// --- paths: Class[#N].field[#N].field... ---

struct Segment {
  std::string name;
  // -1 means no #N was written. For a class that selects the first instance; for a field it means
  // the field as a whole rather than one element.
  int index = -1;
};

// Enemy#2.target becomes {Enemy, 2} and {target, -1}. A..b fails because its middle part has no
// name.
std::vector<Segment> SplitPath(const std::string& path) {
  std::vector<Segment> out;
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '.')) {
    Segment s;
    auto hash = part.find('#');
    if (hash != std::string::npos) {
      s.name = part.substr(0, hash);
      const std::string digits = part.substr(hash + 1);
      // The nine-digit limit keeps std::stoi within int (999999999 is below 2147483647), and
      // allowing digits only means a written index can't be negative and be mistaken for the -1
      // marker.
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        throw Failure{"bad instance index in " + part};
      s.index = std::stoi(digits);
    } else {
      s.name = part;
    }
    if (s.name.empty()) throw Failure{"empty part in the path " + path};
    out.push_back(s);
  }
  // An empty path gives the loop nothing to read. Failing here guarantees callers at least one
  // segment, so they can use segs[0] and segs.back() directly.
  if (out.empty()) throw Failure{"empty path"};
  return out;
}

// The reference is good only while this scene stays loaded, so fetch it again after anything that
// may load or unload one.
Scene& RunningScene() {
  Scene* s = Engine::Get().scene();
  if (!s) throw Failure{"no scene is running (use start first)"};
  return *s;
}

// Walks the components in scene order and counts those whose TypeName matches, so Class and
// Class#0 are the same instance. With two instances, #2 passes both and fails with "there are 2".
Component* FindInstance(const std::string& cls, int index) {
  int seen = 0;
  const int want = index < 0 ? 0 : index;
  for (auto& h : RunningScene().components()) {
    Component* c = h.get();
    // A handle that yields null is skipped without being counted, so numbers refer to live
    // components and can shift when one goes away.
    if (c && cls == c->TypeName()) {
      if (seen == want) return c;
      ++seen;
    }
  }
  if (seen == 0) throw Failure{"no component " + cls + " in the scene"};
  throw Failure{"no component " + cls + "#" + std::to_string(want) + " (there are " + std::to_string(seen) + ")"};
}

// What a field names: its N-th element for `field#N` (list order), else its target.
Object* FieldTarget(const FieldInfo& info, const std::string& owner, int index) {
  // A field without a target function gives null, just like a reference that is unset; the
  // callers' dynamic_cast carries the null on to their own error message.
  if (index < 0) return info.target ? info.target() : nullptr;
  if (!info.elements) throw Failure{owner + "." + info.name + " is not a list, so it takes no #" + std::to_string(index)};
  auto list = info.elements();
  if (index >= static_cast<int>(list.size()))
    throw Failure{"no " + owner + "." + info.name + "#" + std::to_string(index) + " (the list holds " +
                  std::to_string(list.size()) + ")"};
  return list[index];
}

// Follows a field that refers to a component.
Component* Follow(Component* c, const Segment& seg) {
  // The descriptor found below is looked up in f, so f has to stay alive for as long as info is
  // used.
  Fields f;
  c->Describe(f);
  const FieldInfo* info = f.FindField(seg.name);
  if (!info) throw Failure{std::string(c->TypeName()) + " has no field " + seg.name};
  // The cast gives null both for an empty reference and for an object that is not a component, so
  // the two cases share one message.
  auto* next = dynamic_cast<Component*>(FieldTarget(*info, c->TypeName(), seg.index));
  if (!next) throw Failure{std::string(c->TypeName()) + "." + seg.name + " does not refer to a live component"};
  return next;
}

// The component a path names up to (not including) its last `keep` segments.
Component* Resolve(const std::vector<Segment>& segs, size_t keep) {
  // Ensures that a segment remains for the component itself once the caller's trailing `keep`
  // segments are set aside.
  if (segs.size() < keep + 1) throw Failure{"path too short"};
  Component* c = FindInstance(segs[0].name, segs[0].index);
  // With keep 1, A.b.c follows b and leaves c to the caller, while A.c follows nothing and returns
  // the instance of A.
  for (size_t i = 1; i + keep < segs.size(); ++i) c = Follow(c, segs[i]);
  return c;
}

// A field found by path, bundled with what is needed to use it. The descriptors travel with info
// because info was looked up in them. The owner is borrowed from the scene, so a FieldRef should
// not be kept across frames or a scene change.
struct FieldRef {
  Component* owner;
  Fields fields;
  const FieldInfo* info;
  int index;
};

FieldRef ResolveField(const std::string& path) {
  auto segs = SplitPath(path);
  if (segs.size() < 2) throw Failure{"expected Class.field, got " + path};
  FieldRef r{Resolve(segs, 1), {}, nullptr, segs.back().index};
  // Describes into r.fields rather than a local, so that the descriptors last as long as the
  // returned info.
  r.owner->Describe(r.fields);
  r.info = r.fields.FindField(segs.back().name);
  if (!r.info) throw Failure{std::string(r.owner->TypeName()) + " has no field " + segs.back().name};
  return r;
}

// The scene object a path names: a field referring to an object or component, or a
// bare Class (the component's own object).
GameObject* ResolveObject(const std::string& path) {
  auto segs = SplitPath(path);
  if (segs.size() == 1) return &FindInstance(segs[0].name, segs[0].index)->gameObject();
  FieldRef r = ResolveField(path);
  Object* target = FieldTarget(*r.info, r.owner->TypeName(), r.index);
  // Null passes through both casts and ends in the failure below, so a caller gets a usable object
  // or an exception.
  if (auto* o = dynamic_cast<GameObject*>(target)) return o;
  if (auto* c = dynamic_cast<Component*>(target)) return &c->gameObject();
  throw Failure{path + " does not refer to a live scene object"};
}

// A field's value as the dump shows it; `field#N` is its N-th element.
Json FieldValue(const FieldRef& r) {
  // Picks the element out of the dumped JSON instead of using FieldTarget, so #N also works on
  // lists of plain values that refer to no object.
  Json v = r.info->dump();
  if (r.index < 0) return v;
  const std::string name = std::string(r.owner->TypeName()) + "." + r.info->name;
  if (!v.is_array()) throw Failure{name + " is not a list, so it takes no #" + std::to_string(r.index)};
  if (r.index >= static_cast<int>(v.size()))
    throw Failure{"no " + name + "#" + std::to_string(r.index) + " (the list holds " + std::to_string(v.size()) + ")"};
  return v[r.index];
}

// --- comparisons ---

std::string Show(const Json& j) { return j.dump(); }

// Integers compare exactly; a real number on either side compares within
// 1e-4 x max(1, |expected|), and the ordering operators honour that tolerance too.
bool CompareNumbers(const Json& actual, const std::string& op, const Value& expected, std::string& why) {
  // Compare calls this only when expected holds an integer or a double and actual is a number. One
  // real number on either side is enough to leave the exact branch.
  const int64_t* wantInt = std::get_if<int64_t>(&expected);
  if (wantInt && actual.is_number_integer()) {
    // An unsigned dump value beyond int64 is larger than any expected integer.
    const bool huge = actual.is_number_unsigned() && actual.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
    // huge has to be tested first: reading such a value as int64_t would not keep it, and it could
    // come out negative and compare as smaller.
    const int c = huge ? 1 : (actual.get<int64_t>() < *wantInt ? -1 : actual.get<int64_t>() > *wantInt ? 1 : 0);
    if (op == "==") return c == 0;
    if (op == "!=") return c != 0;
    if (op == "<") return c < 0;
    if (op == "<=") return c <= 0;
    if (op == ">") return c > 0;
    if (op == ">=") return c >= 0;
  } else {
    double want = 0;
    ValueToDouble(expected, want);
    const double have = actual.get<double>();
    // Expecting 2000 allows a difference of 0.2, so 2000.15 passes == and fails >. Expecting 0.5
    // uses the floor of 1 and allows 0.0001.
    const double eps = 1e-4 * std::max(1.0, std::abs(want));
    const bool eq = std::abs(have - want) <= eps;
    if (op == "==") return eq;
    if (op == "!=") return !eq;
    if (op == "<") return !eq && have < want;
    if (op == "<=") return eq || have < want;
    if (op == ">") return !eq && have > want;
    if (op == ">=") return eq || have > want;
  }
  // Reached when the operator is none of the six above, for example ~. Setting why makes the
  // report give this reason instead of the actual value.
  why = "unknown comparison " + op + " for numbers";
  return false;
}

// The type of the expected value picks the rule, and an actual value of another type counts as
// unequal. On a plain mismatch why stays empty, which tells the caller to show the actual value;
// it is filled only when the operator doesn't suit the type.
bool Compare(const Json& actual, const std::string& op, const Value& expected, std::string& why) {
  if (std::holds_alternative<std::monostate>(expected)) {
    bool eq = actual.is_null();
    if (op == "==") return eq;
    if (op == "!=") return !eq;
    why = "null compares only with == and !=";
    return false;
  }
  if (auto* b = std::get_if<bool>(&expected)) {
    if (op != "==" && op != "!=") {
      why = "booleans compare only with == and !=";
      return false;
    }
    // There is no conversion from numbers: an actual 0 fails == false and passes != false.
    const bool eq = actual.is_boolean() && actual.get<bool>() == *b;
    return op == "==" ? eq : !eq;
  }
  if (std::holds_alternative<int64_t>(expected) || std::holds_alternative<double>(expected)) {
    if (!actual.is_number()) return op == "!=";
    return CompareNumbers(actual, op, expected, why);
  }
  // Quoted strings and bare words are compared the same way, as text.
  std::string text;
  if (auto* s = std::get_if<std::string>(&expected)) text = *s;
  else if (auto* w = std::get_if<Word>(&expected)) text = w->text;
  if (op != "==" && op != "!=" && op != "~") {
    why = "strings compare only with ==, != and ~";
    return false;
  }
  if (!actual.is_string()) return op == "!=";
  const std::string have = actual.get<std::string>();
  if (op == "==") return have == text;
  if (op == "!=") return have != text;
  // What remains is ~, which asks whether the actual string contains the expected text.
  return have.find(text) != std::string::npos;
}

// The member of the dump at a dot-separated path; a part that names nothing fails.
Json DumpPath(const Json& root, const std::string& path) {
  // cur moves through the tree without copying; only the member finally reached is copied on
  // return.
  const Json* cur = &root;
  std::stringstream ss(path);
  std::string part, walked;
  // Declared outside the loop because cur may point at it after the iteration that filled it. A
  // further part after length then meets a number and fails in the last branch.
  Json lengthHolder;
  while (std::getline(ss, part, '.')) {
    const std::string at = walked.empty() ? "the dump" : walked;
    if (cur->is_array()) {
      if (part == "length") {
        lengthHolder = cur->size();
        cur = &lengthHolder;
      } else {
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
          throw Failure{"no member " + part + " in " + at + ": it is an array (index it or take its length)"};
        const size_t idx = std::stoul(part);
        if (idx >= cur->size())
          throw Failure{"no member " + part + " in " + at + ": the array holds " + std::to_string(cur->size())};
        cur = &(*cur)[idx];
      }
    } else if (cur->is_object()) {
      // The path is split at each dot, so a key that itself contains a dot can't be reached this
      // way.
      auto it = cur->find(part);
      if (it == cur->end()) throw Failure{"no member " + part + " in " + at};
      cur = &*it;
    } else {
      throw Failure{"no member " + part + " in " + at + ": it is " + (cur->is_null() ? "null" : cur->dump())};
    }
    walked += (walked.empty() ? "" : ".") + part;
  }
  return *cur;
}

// --- the run ---

class Run {
 public:
  Run(const Hooks& hooks, std::ostream& out) : hooks_(hooks), out_(out) {}

  // Gives each run the same starting point, whatever ran earlier in the process. The scene is
  // unloaded first, so anything its teardown records or logs is wiped by the clears that follow.
  void Reset() {
    Engine& e = Engine::Get();
    e.UnloadScene();
    e.SetFixedFrames(true);
    e.ResetTime();
    e.SetPaused(false);
    TheInput().Clear();
    Rng().Seed(1);
    SetPrefs(MakeMemoryStore());
    TheRecorder().Clear();
    log::ClearRecorded();
    SetScreenSize({1080, 1920});
    // Starting from default settings also drops a service URL that an http-base line set in an
    // earlier run.
    MutableSettings() = Settings{};
    MutableSettings().serviceUrl = "http://service.test";
    // Fills the handles that the http, ads, review and share commands write to, so Reset has to
    // run before the first Execute.
    services_ = InstallHeadless();
    if (hooks_.setSplash) hooks_.setSplash(std::optional<double>(-1));  // -1: the splash's own length
  }

  // Dispatches on the command's first word. Words are indexed and converted without checking their
  // count, which relies on Parse having checked the line; a name that matches no branch does
  // nothing.
  void Execute(const Command& c) {
    const auto& w = c.words;
    const std::string& n = c.name();
    if (n == "seed") Rng().Seed(std::stoull(w[1].text));
    else if (n == "pref-int") Prefs().SetInt(w[1].text, static_cast<int32_t>(std::stoll(w[2].text)));
    else if (n == "pref-string") Prefs().SetString(w[1].text, w[2].text);
    else if (n == "screen") SetScreenSize({std::stof(w[1].text), std::stof(w[2].text)});
    else if (n == "splash") {
      if (hooks_.setSplash)
        hooks_.setSplash(w[1].text == "never" ? std::nullopt : std::optional<double>(std::stod(w[1].text)));
    } else if (n == "http") Http(c);
    else if (n == "http-base") {
      SetHttp(MakeCurlClient());
      // The scripted client is no longer the installed one. Clearing the pointer makes a later
      // http line fail in Http instead of scripting answers nobody would receive.
      services_.http = nullptr;
      MutableSettings().serviceUrl = w[1].text;
    } else if (n == "ads") Ads(c);
    else if (n == "review") services_.review->SetOk(w[1].text == "ok");
    else if (n == "share") services_.share->SetResult(w[1].text);
    else if (n == "start") Start(w.size() > 1 ? w[1].text : hooks_.bootScene);
    else if (n == "run") RunSeconds(std::stod(w[1].text));
    else if (n == "frames") RunFrames(std::stoll(w[1].text));
    else if (n == "tap") Tap(c);
    else if (n == "drag") Drag(c);
    else if (n == "press") Press(w[1].text);
    else if (Key k; n == "key" && KeyFromName(w[1].text, k)) TheInput().QueueKey(k);
    else if (n == "pad") Pad(w[1].text, w.size() > 2 ? w[2].text : "");
    else if (n == "call") Call(c);
    else if (n == "set") SetField(w[1].text, ToValue(w[2]));
    else if (n == "dump") out_ << DumpState(w.size() > 1 ? w[1].text : "", hooks_).dump() << "\n";
    else if (n == "expect") ExpectNamed(c);
  }

 private:
  void Pad(const std::string& what, const std::string& stickTo) {
    if (!pad_) pad_ = std::make_unique<VirtualPad>();
    std::string error;
    if (!pad_->Act(what, stickTo, error)) throw Failure{error};
  }

  void Http(const Command& c) {
    if (!services_.http) throw Failure{"http answers cannot be scripted after http-base"};
    const auto& w = c.words;
    const std::string& ep = w[1].text;
    const std::string& b = w[2].text;
    if (b == "ok") services_.http->SetOk(ep, w[3].text);
    else if (b == "status") services_.http->SetStatus(ep, std::stoi(w[3].text), w[4].text);
    else if (b == "error") services_.http->SetError(ep);
    else if (b == "never") services_.http->SetNever(ep);
    else if (b == "delay") services_.http->SetDelay(ep, std::stod(w[3].text));
  }

  void Ads(const Command& c) {
    const auto& w = c.words;
    if (w[1].text == "init") services_.ads->SetInitOk(w[2].text == "ok");
    else if (w[1].text == "load") services_.ads->SetLoadOk(w[2].text == "ok");
    else {
      using O = ScriptedAds::ShowOutcome;
      const std::string& o = w[2].text;
      // Any word other than completed, skipped or fail selects Never.
      services_.ads->SetShowOutcome(o == "completed" ? O::Completed : o == "skipped" ? O::Skipped : o == "fail" ? O::Fail : O::Never);
    }
  }

  void Start(const std::string& scene) {
    Engine& e = Engine::Get();
    if (!e.HasScene(scene)) throw Failure{"no scene named " + scene};
    e.UnloadScene();
    e.LoadScene(scene);
    // Runs one frame straight away, so the next command sees the scene after its first frame. That
    // frame counts towards the engine's time and frame number.
    e.Frame();
  }

  // Called for its exception only: it stops a command that would otherwise run frames with no
  // scene.
  void RequireScene() { RunningScene(); }

  void RunFrames(int64_t n) {
    RequireScene();
    for (int64_t i = 0; i < n; ++i) Engine::Get().Frame();
  }

  void RunSeconds(double s) {
    RequireScene();
    Engine& e = Engine::Get();
    // The end is relative to the engine's clock, not to the start of the run. The 1e-9 in the loop
    // absorbs rounding in the summed frame times: for run 0.5 from time 0, a clock reading
    // 0.4999999999 ends the loop instead of costing one more frame.
    const double until = e.time().time + s;
    while (e.time().time < until - 1e-9) e.Frame();
  }

  glm::vec2 Point(const Command& c, size_t i) { return {std::stof(c.words[i].text), std::stof(c.words[i + 1].text)}; }

  void Tap(const Command& c) {
    // Three words mean tap x y; otherwise the tap goes to the middle of the screen, which is 540,
    // 960 at the size Reset sets.
    glm::vec2 p = c.words.size() == 3 ? Point(c, 1) : ScreenSize() * 0.5f;
    // Press and release are only queued. No frame runs here, so a scenario needs a later command
    // such as run or frames before checking the effect.
    TheInput().QueuePointerDown(p);
    TheInput().QueuePointerUp(p);
  }

  void Drag(const Command& c) {
    RequireScene();
    const glm::vec2 a = Point(c, 1), b = Point(c, 3);
    const double seconds = std::stod(c.words[5].text);
    // Assumes 60 frames a second and rounds up: 0.5 s gives 30 frames and 0.51 s gives 31. The
    // 1e-9 stops a product just above a whole number from adding a frame, and a zero duration
    // still gets one move.
    const int64_t frames = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds * 60 - 1e-9)));
    // The press and the release have a frame of their own, so a drag of 0.5 s takes 32 frames in
    // all.
    TheInput().QueuePointerDown(a);
    Engine::Get().Frame();
    for (int64_t i = 1; i <= frames; ++i) {
      // Starting at i = 1 and ending at i = frames puts the last move at b. From x 0 to 300 in
      // three frames the moves are at 100, 200 and 300.
      TheInput().QueuePointerMove(a + (b - a) * (static_cast<float>(i) / static_cast<float>(frames)));
      Engine::Get().Frame();
    }
    TheInput().QueuePointerUp(b);
    Engine::Get().Frame();
  }

  // Finds the button by the component and operation it is bound to, then calls Click directly. No
  // pointer input is involved, so the button's place on the screen plays no part.
  void Press(const std::string& target) {
    auto segs = SplitPath(target);
    if (segs.size() < 2) throw Failure{"press takes Class.Operation"};
    Component* owner = Resolve(segs, 1);
    const std::string& op = segs.back().name;
    Button* found = nullptr;
    for (Button* b : RunningScene().All<Button>())
      if (b->target.get() == owner && b->operation == op) {
        // Several buttons may share a binding. A usable one ends the search; otherwise the last
        // match is kept so that the checks below can say why it can't be pressed.
        found = b;
        if (b->gameObject().activeInHierarchy() && b->interactable && b->enabled()) break;
      }
    if (!found) throw Failure{"no button is bound to " + target};
    if (!found->gameObject().activeInHierarchy()) throw Failure{"the button of " + target + " is not active in the hierarchy"};
    if (!found->interactable || !found->enabled()) throw Failure{"the button of " + target + " is not enabled"};
    found->Click();
  }

  // Invokes an operation that the component declares through Describe. Unlike press it needs no
  // button, and it can pass arguments.
  void Call(const Command& c) {
    auto segs = SplitPath(c.words[1].text);
    if (segs.size() < 2) throw Failure{"call takes Class.Operation"};
    Component* owner = Resolve(segs, 1);
    Fields f;
    owner->Describe(f);
    const OpInfo* op = f.FindOp(segs.back().name);
    if (!op) {
      std::string declared;
      for (const OpInfo& o : f.ops()) declared += (declared.empty() ? "" : ", ") + o.name;
      throw Failure{"call " + c.words[1].text + ": " + owner->TypeName() + " has no operation " + segs.back().name +
                    (declared.empty() ? "; it declares none" : "; it declares " + declared)};
    }
    std::vector<Value> args;
    // Words 0 and 1 are the command and the path, so arguments start at word 2.
    for (size_t i = 2; i < c.words.size(); ++i) args.push_back(ToValue(c.words[i]));
    std::string err;
    if (!op->call(args, err)) throw Failure{"call " + c.words[1].text + ": " + err};
  }

  void SetField(const std::string& path, const Value& v) {
    std::string err;
    // SetPath reports through a string; throwing it again as a Failure lets RunText add the file
    // name and line.
    if (!SetPath(path, v, err)) throw Failure{err};
  }

  // Never returns, and Expect depends on that: for instance, it uses a Text pointer right after
  // calling Fail for a null one. ExpectNamed recognises the message by its opening words, so the
  // two texts must change together.
  void Fail(const Command& c, const std::string& actual) {
    throw Failure{"expectation failed: " + c.source + "\n  actual: " + actual};
  }

  // A path that names nothing fails the expectation, whatever its operator.
  void ExpectNamed(const Command& c) {
    try {
      Expect(c);
    } catch (const Failure& f) {
      // Failures raised by Fail already quote the command and pass through unchanged. Others, such
      // as an unknown field, get the same heading here, so a != on a misspelt path is reported as
      // a failed expectation.
      if (f.message.starts_with("expectation failed: ")) throw;
      throw Failure{"expectation failed: " + c.source + "\n  " + f.message};
    }
  }

  void Expect(const Command& c) {
    const auto& w = c.words;
    const std::string& k = w[1].text;
    if (k == "pref-int") {
      const std::string& key = w[2].text;
      const int64_t want = std::stoll(w[3].text);
      auto& p = Prefs();
      // Needed before the loop: with no matching entry the loop would find nothing to object to
      // and the expectation would pass.
      if (!p.HasKey(key)) Fail(c, "absent");
      for (auto& e : p.All())
        if (e.key == key) {
          // The stored type matters too: the string "5" does not satisfy an expected integer 5.
          if (e.isString) Fail(c, "the string \"" + e.stringValue + "\"");
          if (e.intValue != want) Fail(c, std::to_string(e.intValue));
        }
    } else if (k == "pref-string") {
      const std::string& key = w[2].text;
      auto& p = Prefs();
      if (!p.HasKey(key)) Fail(c, "absent");
      for (auto& e : p.All())
        if (e.key == key) {
          if (!e.isString) Fail(c, "the integer " + std::to_string(e.intValue));
          // Dumping as JSON adds quotes and escapes, so a stray space or line break is visible in
          // the report.
          if (e.stringValue != w[3].text) Fail(c, Json(e.stringValue).dump());
        }
    } else if (k == "pref-absent") {
      if (Prefs().HasKey(w[2].text)) {
        // The key's presence is already a failure; the loop only finds its value for the message.
        for (auto& e : Prefs().All())
          if (e.key == w[2].text) Fail(c, e.isString ? Json(e.stringValue).dump() : std::to_string(e.intValue));
      }
    } else if (k == "text") {
      GameObject* o = ResolveObject(w[2].text);
      Text* t = o->Get<Text>();
      if (!t) Fail(c, "object '" + o->name + "' has no text label");
      if (t->text != w[3].text) Fail(c, Json(t->text).dump());
    } else if (k == "active" || k == "inactive") {
      GameObject* o = ResolveObject(w[2].text);
      const bool active = o->activeInHierarchy();
      if (active != (k == "active")) Fail(c, active ? "active" : "inactive");
    } else if (k == "field") {
      FieldRef r = ResolveField(w[2].text);
      Json actual = FieldValue(r);
      std::string why;
      if (!Compare(actual, w[3].text, ToValue(w[4]), why)) Fail(c, why.empty() ? Show(actual) : why);
    } else if (k == "scene") {
      Scene* s = Engine::Get().scene();
      const std::string name = s ? s->name() : "";
      if (name != w[2].text) Fail(c, name.empty() ? "no scene" : name);
    } else if (k == "log") {
      if (!log::Contains(w[2].text)) Fail(c, "no such line among " + std::to_string(log::Recorded().size()));
    } else if (k == "cue") {
      int64_t n = 0;
      // Counts exact name matches since Reset, adding 1 for each. The total has to equal the
      // expected number, so extra cues fail as well as missing ones.
      for (auto& q : TheRecorder().cues) n += q.cue == w[2].text;
      if (n != std::stoll(w[3].text)) Fail(c, std::to_string(n));
    } else if (k == "dump") {
      // Builds the same document as the dump command, including what hooks.dumpExtras adds, so an
      // expectation can check anything a dump shows.
      Json d = DumpState("", hooks_);
      Json actual = DumpPath(d, w[2].text);
      std::string why;
      if (!Compare(actual, w[3].text, ToValue(w[4]), why)) Fail(c, why.empty() ? Show(actual) : why);
    }
  }

  // Both references are borrowed, so the caller's hooks and stream must outlive the Run.
  const Hooks& hooks_;
  std::ostream& out_;
  HeadlessServices services_;
  std::unique_ptr<VirtualPad> pad_;  // plugged in at the first pad line
};

}  // namespace

// Sets a field of the running scene by path. Path failures are caught here, so callers get false
// and a filled error instead of a Failure.
bool SetPath(const std::string& path, const Value& v, std::string& error) {
  try {
    FieldRef r = ResolveField(path);
    std::string err;
    // A missing setter leaves err empty and is reported as "cannot be set"; a setter that refuses
    // the value can give its own reason.
    if (r.info->set && r.info->set(v, err)) return true;
    error = "set " + path + ": " + (err.empty() ? "cannot be set" : err);
  } catch (const Failure& f) {
    error = f.message;
  }
  return false;
}

Json DumpPrefs() {
  Json prefs = Json::object();
  // The value is wrapped under its type, as in {"coins": {"int": 5}}, so a dump path would read
  // prefs.coins.int.
  for (auto& p : Prefs().All()) prefs[p.key] = p.isString ? Json{{"string", p.stringValue}} : Json{{"int", p.intValue}};
  return prefs;
}

Json DumpComponent(Component& c) {
  Fields f;
  c.Describe(f);
  Json fields = Json::object();
  for (auto& info : f.fields()) fields[info.name] = info.dump();
  return Json{{"object", c.gameObject().name}, {"active", c.gameObject().activeInHierarchy()}, {"fields", fields}};
}

Json DumpState(const std::string& label, const Hooks& hooks) {
  Engine& e = Engine::Get();
  Json d;
  d["label"] = label;
  d["frame"] = e.time().frame;
  // Rounds to milliseconds, so 1/60 s shows as 0.017 and tiny summing errors stay out of the dump.
  d["time"] = std::round(e.time().time * 1000.0) / 1000.0;
  d["scene"] = e.scene() ? Json(e.scene()->name()) : Json(nullptr);
  d["prefs"] = DumpPrefs();
  Json comps = Json::object();
  // Every known type appears, so `components.CoinUi.length == 0` can say that none exist.
  for (const ComponentType& t : ComponentTypes()) comps[t.name] = Json::array();
  if (Scene* s = e.scene()) {
    // Uses scene order and skips null handles just as FindInstance does, so entry N of a type's
    // array is the component that Class#N names.
    for (auto& h : s->components())
      if (Component* c = h.get()) comps[c->TypeName()].push_back(DumpComponent(*c));
  }
  d["components"] = comps;
  const Recorder& r = TheRecorder();
  Json cues = Json::array(), vib = Json::array(), http = Json::array(), ads = Json::array(), reviews = Json::array(),
       shares = Json::array(), captures = Json::array();
  for (auto& c : r.cues) cues.push_back({{"frame", c.frame}, {"cue", c.cue}, {"volume", c.volume}});
  for (auto& v : r.vibrations) vib.push_back({{"frame", v.frame}, {"ms", v.ms}});
  for (auto& h : r.http) http.push_back({{"frame", h.frame}, {"url", h.url}});
  for (auto& a : r.ads) {
    Json j{{"frame", a.frame}, {"call", a.call}};
    // Only init has a game id and test mode; the other calls record a placement.
    if (a.call == "init") {
      j["gameId"] = a.gameId;
      j["testMode"] = a.testMode;
    } else {
      j["placement"] = a.placement;
    }
    ads.push_back(j);
  }
  for (auto& v : r.reviews) reviews.push_back({{"frame", v.frame}, {"call", v.call}});
  for (auto& s : r.shares)
    shares.push_back({{"frame", s.frame}, {"file", s.file}, {"subject", s.subject}, {"text", s.text}, {"url", s.url},
                      {"width", s.width}, {"height", s.height}});
  for (auto& c : r.captures) captures.push_back({{"frame", c.frame}, {"file", c.file}});
  d["cues"] = cues;
  d["vibrations"] = vib;
  d["http"] = http;
  d["ads"] = ads;
  d["reviews"] = reviews;
  d["shares"] = shares;
  d["captures"] = captures;
  d["urls"] = r.urls;
  d["log"] = log::Recorded();
  // This value and the next are constants, not readings from the engine.
  d["listenerVolume"] = 1.0;
  d["vibratorActive"] = true;
  d["quit"] = r.quit;
  // Runs last, when the document is otherwise complete, so the hook can add to it with the
  // standard members already in place.
  if (hooks.dumpExtras) hooks.dumpExtras(d);
  return d;
}

int RunText(const std::string& text, const std::string& name, std::ostream& out, const Hooks& hooks) {
  ParseError perr;
  // Parsing comes before the reset, so malformed text returns without touching the engine.
  auto commands = Parse(text, perr);
  if (!commands) {
    out << name << ":" << perr.line << ": malformed: " << perr.message << "\n";
    return 2;
  }
  // Files the game writes (the share picture...) go to a throw-away folder of this run.
  char tmpl[] = "/tmp/vortank-scenario-XXXXXX";
  // mkdtemp writes the final name into tmpl, which is why it is a writable array, and returns null
  // if no folder could be made.
  const char* dir = mkdtemp(tmpl);
  const std::string root = dir ? dir : "/tmp";
  // Removes the run's folder on each way out of the function. own is false when mkdtemp failed and
  // root is /tmp itself, which must not be deleted. Being declared before run, it is destroyed
  // after it.
  struct Cleanup {
    std::string root;
    bool own;
    ~Cleanup() {
      // The overload taking an error code keeps a failed removal from throwing out of the
      // destructor.
      std::error_code ec;
      if (own) std::filesystem::remove_all(root, ec);
    }
  } cleanup{root, dir != nullptr};
  Run run(hooks, out);
  run.Reset();
  Folders folders{root + "/config", root + "/data", root + "/cache", root + "/state"};
  for (const auto& f : {folders.config, folders.data, folders.cache, folders.state}) {
    std::error_code ec;
    std::filesystem::create_directories(f, ec);
  }
  // Must come before the commands, since they may start game code that uses these folders.
  SetFolders(folders);
  for (const Command& c : *commands) {
    try {
      run.Execute(c);
    } catch (const Failure& f) {
      out << name << ":" << c.line << ": " << f.message << "\n";
      // Unloads the scene while the run's services and temporary folder still exist; both go away
      // on return. The normal exit below does the same.
      Engine::Get().UnloadScene();
      return 1;
    }
  }
  Engine::Get().UnloadScene();
  return 0;
}

int RunFile(const std::string& path, std::ostream& out, const Hooks& hooks) {
  std::ifstream in(path);
  if (!in) {
    out << path << ":0: malformed: cannot read the file\n";
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return RunText(ss.str(), path, out, hooks);
}

}  // namespace vt::scenario
