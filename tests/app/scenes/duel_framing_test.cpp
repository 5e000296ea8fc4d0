// The duel as the player sees it: what the camera keeps in view and what the screen's
// pieces leave uncovered.
#include <gtest/gtest.h>

#include "app/scenes/duel_camera.h"
#include "app/scenes/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "tests/common/game_scene_start.h"

namespace vt {
namespace {

class DuelFraming : public ::testing::Test {
 protected:
  void SetUp() override { test::StartGame(); }
  void TearDown() override { Engine::Get().UnloadScene(); }

  static Scene& S() { return *Engine::Get().scene(); }
  static GameObject& Find(const std::string& name) {
    GameObject* o = S().Find(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
};

// A tank in any corner, ring and turret, stays on screen at every phone shape: the view
// of the built scene (always drawn 9:16), and the camera placed for each other shape.
TEST_F(DuelFraming, TheWholeFloorAndEveryTankPlaceStayInView) {
  const DuelTuning t = LoadDuelTuning();
  GameObject& camObj = Find("mainCamera");
  const Camera& cam = *camObj.Get<Camera>();
  auto where = [](glm::vec3 p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")"; };
  std::string out;
  for (const glm::vec3 p : DuelFramePoints(t)) {
    const auto v = cam.Project(p);
    if (!v || std::abs(v->canvas.x) >= kCanvasWidth / 2 || std::abs(v->canvas.y) >= kCanvasHeight / 2) out += " " + where(p);
  }
  EXPECT_EQ(out, "") << "out of the built view";
  struct Shape {
    const char* name;
    float w, h;
  } shapes[] = {{"9:16", 9, 16}, {"9:19.5", 9, 19.5f}, {"9:20", 9, 20}, {"9:18", 9, 18},
                {"10:16", 10, 16}, {"2:3", 2, 3}, {"3:4", 3, 4}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const float aspect = s.w / s.h;
    PlaceDuelCamera(camObj, t, aspect);
    const glm::mat4 vp = cam.ViewProjection(aspect);
    out.clear();
    for (const glm::vec3 p : DuelFramePoints(t)) {
      const glm::vec4 c = vp * glm::vec4(p, 1);
      if (c.w <= 0 || std::abs(c.x / c.w) >= 1 || std::abs(c.y / c.w) >= 1) out += " " + where(p);
    }
    EXPECT_EQ(out, "") << "out of view";
  }
}

}  // namespace
}  // namespace vt
