#pragma once
#include <memory>

// The recording stand-ins of every outside service, for headless runs: the scenario
// runner, the simulator, benches and tests. The HTTP stand-in knows the game's endpoints.
namespace vt {

class ScriptedHttp;
class ScriptedAds;
class ScriptedReview;
class ScriptedShare;

// The installed stand-ins, kept so a run can script them. `http` is null when kept.
struct HeadlessServices {
  ScriptedHttp* http = nullptr;
  ScriptedAds* ads = nullptr;
  ScriptedReview* review = nullptr;
  ScriptedShare* share = nullptr;
};

struct HeadlessOptions {
  bool keepHttp = false;  // leave the installed HTTP client (a real one for --service)
};

// The HTTP stand-in with the game's endpoints ("name", "ranking").
std::unique_ptr<ScriptedHttp> MakeGameHttp();

// Replaces HTTP, ads, review, share sheet, vibrator and the system door (URLs, quit).
HeadlessServices InstallHeadless(HeadlessOptions options = {});

}  // namespace vt
