/*
 * Runs scenario scripts from text against a small scene and checks both the exit code and the
 * output. RunScript registers the scene, connects pointer dispatch and HTTP polling to the engine,
 * and hands the script to scenario::RunText. The scripts drive two Counter components by name,
 * through the fields and operations that Describe declares. Exit code 0 means the whole script
 * held, 1 that a step failed while running, and 2 that the text did not parse. The tokenizer is
 * also tested alone, without the engine.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/scenario/scenario_parser.h"
#include "app/scenario/scenario_runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/recorder.h"
#include "platform/engine/ui.h"
#include "platform/http/http.h"
#include "platform/prefs/prefs.h"

namespace vt {
namespace {

enum class Mood { Calm, Angry };

}  // namespace
}  // namespace vt
VT_ENUM_NAMES(vt::Mood, "Calm", "Angry");

namespace vt {
namespace {

// The runner's test scene: a counter with a label, a button bound to it, a friend.
class Counter : public Component {
  VT_COMPONENT(Counter)
 public:
  int count = 0;
  float speed = 1.5f;
  bool flag = false;
  std::string word = "hi";
  Mood mood = Mood::Calm;
  Handle<Text> label;
  Handle<Counter> buddy;
  std::vector<Handle<Counter>> crowd;
  Handle<GameObject> offObject;
  void Bump() {
    ++count;
    // Only the counter on a is given a label, so the handle may be empty here.
    if (label) label->text = std::to_string(count);
  }
  void Add(int n, std::string why) {
    count += n;
    word = why;
  }
  void Fetch() { request = Http().Get("http://service.test/Vortank/randomName.php?userId="); }
  // The request is null until Fetch runs and is kept after it completes, so a finished answer is
  // written to word again on every frame and replaces what Add or a script put there. A connection
  // error leaves word as it was.
  void OnFrame() override {
    if (request && request->done() && !request->result().connectionError) word = request->result().body;
  }
  // Script paths resolve against the names given here, so renaming one breaks the scripts below.
  // The order of the operations shows too: the error for a missing operation lists Bump, Add,
  // Fetch.
  void Describe(Fields& f) override {
    f("count", count)("speed", speed)("flag", flag)("word", word)("mood", mood)("label", label)("buddy", buddy)("crowd", crowd)("offObject", offObject);
    f.Op("Bump", [this] { Bump(); });
    f.Op("Add", this, &Counter::Add);
    f.Op("Fetch", [this] { Fetch(); });
  }
  std::shared_ptr<HttpRequest> request;
};

// The order of creation counts: a comes before b, so plain Counter in a script is a's component
// and Counter#1 is b's.
void BuildRunnerScene(Scene& s) {
  GameObject& canvas = s.Create("canvas");
  canvas.Add<Canvas>();
  GameObject& a = s.Create("a");
  GameObject& b = s.Create("b");
  auto& ca = a.Add<Counter>();
  auto& cb = b.Add<Counter>();
  ca.buddy = Handle<Counter>(cb);
  // The list runs opposite to the scene's order: crowd#0 is b's counter and crowd#1 is a's, so a
  // script can tell a list index from an instance index.
  ca.crowd = {Handle<Counter>(cb), Handle<Counter>(ca)};
  GameObject& label = s.Create("label", &canvas);
  ca.label = Handle<Text>(label.Add<Text>());
  GameObject& button = s.Create("bumpButton", &canvas);
  // Canvas y grows upwards from the centre, while tap counts y down from the top. On a 1080 x 1920
  // screen the centre is (540, 960), so this button's middle is at 540, 960 - 200 = 760, where the
  // script taps.
  button.SetLocalPosition({0, 200, 0});
  auto& btn = button.Add<Button>();
  btn.size = {300, 100};
  btn.Bind(ca, "Bump");
  GameObject& hidden = s.Create("hiddenButton", &canvas);
  // Bound but inactive, so `press Counter#1.Bump` has a button to find and must still fail.
  hidden.Add<Button>().Bind(cb, "Bump");
  hidden.SetActive(false);
  GameObject& off = s.Create("off");
  off.SetActive(false);
  ca.offObject = Handle<GameObject>(off);
}

struct Result {
  int code;
  std::string out;
};

Result RunScript(const std::string& text) {
  Engine::Get().RegisterScene("runner", BuildRunnerScene);
  // The scene and the screen size are looked up at each dispatch, so the hook can be set before
  // the script has loaded a scene.
  Engine::Get().uiDispatch = [] { DispatchUiPointer(*Engine::Get().scene(), ScreenSize()); };
  Engine::Get().pollers = {[](double t) { Http().Poll(t); }};
  std::ostringstream out;
  scenario::Hooks hooks;
  int code = scenario::RunText(text, "t.scn", out, hooks);
  return {code, out.str()};
}

// The expected numbers build on one another, so inserting a step shifts later ones. Three frames
// and then 0.5 s at 60 frames a second give 3 + 30 = 33 frames, or 0.55 s. The first counter goes
// from 0 to 4 by Add, 5 by press and 6 by tap; the second goes from 0 to 7 through buddy.
TEST(ScenarioRunner, EveryCommandAndExpectationHolds) {
  // Real fields compare with a tolerance: 2.25 equals 2.2501 but differs from 2.2503, and >=
  // 2.25009 holds although 2.25 is smaller. The HTTP answer is scripted before Fetch is called, so
  // one frame is enough to bring it into word.
  const char* script = R"(# a comment, then a blank line

seed 5
pref-int money 100
pref-string currentSkin "base"
start runner
expect scene runner
expect pref-int money 100
expect pref-string currentSkin "base"
expect pref-absent userName
frames 3
expect dump frame == 3
run 0.5
expect dump frame == 33
expect dump time >= 0.55
call Counter.Add 4 "four"
expect field Counter.count == 4
expect field Counter.word == "four"
expect field Counter#1.count == 0
press Counter.Bump
expect field Counter.count == 5
expect text Counter.label "5"
tap 540 760
frames 2
expect field Counter.count == 6
set Counter.speed 2.25
set Counter.mood Angry
set Counter.flag true
expect field Counter.speed == 2.25
expect field Counter.mood == Angry
expect field Counter.mood == "Angry"
expect field Counter.flag == true
expect field Counter.buddy.count == 0
call Counter.buddy.Add 7 "seven"
expect field Counter#1.count == 7
expect field Counter.crowd#0.count == 7
expect field Counter.crowd#1.count == 6
expect field Counter.speed == 2.2501
expect field Counter.speed != 2.2503
expect field Counter.speed <= 2.25009
expect field Counter.speed >= 2.25009
expect field Counter.speed < 2.2503
expect dump components.Counter.1.fields.count != 8
expect active Counter.label
expect inactive Counter.offObject
key back
http name ok "Lucas|base"
call Counter.Fetch
frames 1
expect field Counter.word == "Lucas|base"
expect dump http.length == 1
expect dump http.0.url ~ "randomName.php"
expect dump components.Counter.length == 2
expect dump components.Counter.0.fields.count == 6
expect dump prefs.money.int == 100
expect dump quit == false
dump label-here
)";
  Result r = RunScript(script);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\"label\":\"label-here\""), std::string::npos);
}

TEST(ScenarioRunner, FailingExpectationExitsOneWithItsLine) {
  struct Case {
    const char* name;
    const char* script;
    const char* expectedOutput;
  };
  // Starting a scene runs no frame, hence the actual frame of 0. The large integers differ by only
  // 0.0075 percent, which a proportional tolerance could hide. Reals within the tolerance count as
  // equal, so 1.5 < 1.50001 fails. Crowd holds two elements, which makes #2 the first index past
  // its end.
  const Case cases[] = {
      {"field", "start runner\nexpect field Counter.count == 3\n", "t.scn:2: expectation failed: expect field Counter.count == 3\n  actual: 0"},
      {"pref", "start runner\nexpect pref-int money 1\n", "t.scn:2: expectation failed: expect pref-int money 1\n  actual: absent"},
      {"text", "start runner\ncall Counter.Bump\nexpect text Counter.label \"9\"\n", "actual: \"1\""},
      {"scene", "start runner\nexpect scene game\n", "actual: runner"},
      {"log", "start runner\nexpect log \"never written\"\n", "t.scn:2:"},
      {"cue", "start runner\nexpect cue PlayShot 1\n", "actual: 0"},
      {"press inactive", "start runner\npress Counter#1.Bump\n", "not active in the hierarchy"},
      {"unknown component", "start runner\ncall Nobody.Do\n", "no component Nobody"},
      {"dump", "start runner\nexpect dump frame > 10\n", "actual: 0"},
      // A path that names nothing fails whatever the operator, so a misspelt path cannot pass.
      {"missing member !=", "pref-int money 5\nstart runner\nexpect dump prefs.noSuchKey.int != 7\n",
       "t.scn:3: expectation failed: expect dump prefs.noSuchKey.int != 7\n  no member noSuchKey in prefs"},
      {"missing nested member", "pref-int money 5\nstart runner\nexpect dump prefs.money.itn == 5\n", "no member itn in prefs.money"},
      {"index past the end", "start runner\nexpect dump http.0.url != \"x\"\n", "no member 0 in http: the array holds 0"},
      {"member of a number", "start runner\nexpect dump frame.x != 1\n", "no member x in frame"},
      {"missing field !=", "start runner\nexpect field Counter.cuont != 1\n", "Counter has no field cuont"},
      {"missing component !=", "start runner\nexpect field Nobody.count != 1\n", "no component Nobody"},
      {"list element past the end", "start runner\nexpect field Counter.crowd#2.count != 1\n", "no Counter.crowd#2 (the list holds 2)"},
      {"list end, last part", "start runner\nexpect field Counter.crowd#5 != null\n", "no Counter.crowd#5 (the list holds 2)"},
      {"#N on a plain field", "start runner\nexpect field Counter.count#0 != 1\n", "Counter.count is not a list"},
      {"instance past the end", "start runner\nexpect active Counter#2.label\n", "no component Counter#2 (there are 2)"},
      {"bad index", "start runner\nexpect field Counter#1x.count == 0\n", "bad instance index in Counter#1x"},
      // Integers compare exactly, however large.
      {"integer off by 150000", "pref-int money 2000000000\nstart runner\nexpect dump prefs.money.int == 2000150000\n",
       "actual: 2000000000"},
      {"integer off by one", "start runner\nexpect field Counter.count >= 1\n", "actual: 0"},
      {"real outside the tolerance", "start runner\nexpect field Counter.speed == 1.5002\n", "actual: 1.5"},
      {"real not below itself", "start runner\nexpect field Counter.speed < 1.50001\n", "actual: 1.5"},
      {"call of a missing operation", "start runner\ncall Counter.Bunp\n",
       "t.scn:2: call Counter.Bunp: Counter has no operation Bunp; it declares Bump, Add, Fetch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = RunScript(c.script);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.expectedOutput), std::string::npos) << r.out;
  }
}

TEST(ScenarioRunner, MalformedFileExitsTwoWithItsLineBeforeRunningAnything) {
  struct Case {
    const char* name;
    const char* script;
    const char* expectedOutput;
  };
  const Case cases[] = {
      {"unknown command", "start runner\nfly away\n", "t.scn:2: malformed: unknown command fly"},
      {"unterminated quote", "pref-string k \"open\n", "t.scn:1: malformed: unterminated quoted word"},
      {"bad number", "start runner\nrun soon\n", "t.scn:2: malformed: expected a number"},
      {"bad comparison", "start runner\nexpect field A.b =< 3\n", "t.scn:2: malformed: unknown comparison"},
      {"bad endpoint", "http shop ok \"x\"\n", "t.scn:1: malformed: unknown endpoint shop"},
      {"late error", "start runner\nexpect field Counter.count == 99\nnonsense\n", "t.scn:3: malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = RunScript(c.script);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(c.expectedOutput), std::string::npos) << r.out;
  }
}

TEST(ScenarioParser, QuotedWordsAndEscapes) {
  std::string err;
  auto t = scenario::Tokenize(R"(pref-string name "a \"b\" \\ c\nd\te" end)", err);
  ASSERT_TRUE(t) << err;
  ASSERT_EQ(t->size(), 4u);
  EXPECT_EQ((*t)[2].text, "a \"b\" \\ c\nd\te");
  EXPECT_TRUE((*t)[2].quoted);
  // An unknown escape such as \q fails the whole line, and the next check expects the same for a
  // word joined to a closing quote.
  EXPECT_FALSE(scenario::Tokenize(R"(x "bad \q")", err));
  EXPECT_FALSE(scenario::Tokenize(R"(x "glued"word)", err));
}

}  // namespace
}  // namespace vt
