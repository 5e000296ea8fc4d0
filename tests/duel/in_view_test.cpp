// The labels that float over the tanks (life bars, damage numbers, the YOU tag) stay inside
// the 9:16 view wherever a tank stands, against a side wall included.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "duel/Bala.h"
#include "duel/DanoTextFloating.h"
#include "duel/DuelHints.h"
#include "duel/TankMovement.h"
#include "platform/engine/render_components.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "tests/duel/duel_test_util.h"

namespace vt {
namespace {

struct Box {
  glm::vec2 min{1e9f}, max{-1e9f};
  bool empty() const { return min.x > max.x; }
};

// Where the renderer draws a world-space canvas's widgets, in screen-canvas units: the
// canvas's origin projected through the main camera onto the 9:16 view, its widgets scaled
// by its distance. Worked out here from the camera alone, not with the game's own helper.
Box OnScreen(GameObject& canvasObject) {
  Box box;
  Camera* cam = Camera::Main(canvasObject.scene());
  const Canvas* canvas = canvasObject.Get<Canvas>();
  if (!cam || !canvas || !canvasObject.activeInHierarchy()) return box;
  const GameObject& co = cam->gameObject();
  const glm::mat4 view = glm::lookAtLH(co.position(), co.position() + co.forward(), co.up());
  const glm::mat4 proj =
      glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), kCanvasWidth / kCanvasHeight, cam->nearClip, cam->farClip);
  const glm::vec4 clip = proj * view * glm::vec4(canvasObject.position(), 1);
  if (clip.w <= 0.01f) return box;
  const glm::vec2 at(clip.x / clip.w * kCanvasWidth * 0.5f, clip.y / clip.w * kCanvasHeight * 0.5f);
  const float k = canvas->unitsPerPixel * kCanvasHeight * 0.5f / (std::tan(glm::radians(cam->fieldOfView) * 0.5f) * clip.w);
  const glm::vec2 s = glm::vec2(canvasObject.lossyScale()) * k;
  const glm::mat4 toCanvas = glm::inverse(canvasObject.localToWorld());
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    glm::vec2 size(0);
    if (const Image* i = o.Get<Image>(); i && i->enabled()) size = i->size;
    if (const Text* t = o.Get<Text>(); t && t->enabled() && !t->text.empty()) size = t->size;
    if (size.x > 0 && size.y > 0) {
      const glm::mat4 m = toCanvas * o.localToWorld();
      for (const glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)}) {
        const glm::vec4 p = m * glm::vec4(c * size * 0.5f, 0, 1);
        const glm::vec2 q = at + glm::vec2(p) * s;
        box.min = glm::min(box.min, q);
        box.max = glm::max(box.max, q);
      }
    }
    for (auto& ch : o.children())
      if (ch) walk(*ch);
  };
  walk(canvasObject);
  return box;
}

// Frames with a label cut by the view's edges, per label, and the first of them (a hidden
// or zero-scaled label counts as inside).
struct OutOfView {
  std::map<std::string, int> frames;
  std::map<std::string, std::string> first;
  void Check(const Box& b, const std::string& label, const std::string& at) {
    if (b.empty() || b.max.x - b.min.x < 1) return;
    if (b.min.x >= -kCanvasWidth / 2 && b.max.x <= kCanvasWidth / 2 && b.min.y >= -kCanvasHeight / 2 &&
        b.max.y <= kCanvasHeight / 2)
      return;
    if (frames[label]++ == 0)
      first[label] = at + ": x " + std::to_string(b.min.x) + " to " + std::to_string(b.max.x) + ", y " +
                     std::to_string(b.min.y) + " to " + std::to_string(b.max.y);
  }
};

GameObject& CanvasUnder(GameObject& o) {
  if (o.Get<Canvas>()) return o;
  for (auto& ch : o.children())
    if (ch)
      if (GameObject& c = CanvasUnder(*ch); c.Get<Canvas>()) return c;
  return o;
}

// Both tanks held against each side wall, near, midway and far: their life bars popping
// in, a critical hit's number rising from the wall side of the tank, and the player's YOU
// tag, checked on every frame.
TEST(InView, LabelsOverATankAgainstASideWallStayInTheView) {
  GameManager& gm = test::StartGame(1, [](PrefStore& p) { p.SetInt("gamesPlayed", 0); });
  gm.StartGameButonPlay();
  Tank* tanks[] = {gm.tankYou.get(), gm.tankEnemy.get()};
  for (int f = 0; f < 6 * 60 && !tanks[0]->CanShot(); ++f) Engine::Get().Frame();
  ASSERT_TRUE(tanks[0]->CanShot()) << "the duel did not start";
  for (Tank* t : tanks) t->tankMovement->SetActive(false);
  Scene& scene = *Engine::Get().scene();
  GameObject& shell = scene.Instantiate(tanks[0]->prefabBullet, glm::vec3(0, -50, 0));
  const Template number = shell.child(0)->Get<Bala>()->Daño;
  scene.Destroy(shell);
  YouTag& tag = *scene.All<YouTag>().front();
  test::SetFieldOf(tag, "secondsIntoDuel", 1e9);  // shown throughout
  GameObject& tagCanvas = *tag.tag;

  const TankMovement::Rect r = tanks[0]->tankMovement->bounds;
  int checked = 0;
  OutOfView out;
  for (const float side : {-1.0f, 1.0f})
    for (const float z : {r.min.y, 0.0f, r.max.y})
      for (Tank* t : tanks) {
        const std::string where = std::string(t == tanks[0] ? "player" : "opponent") + " at x " +
                                  std::to_string(side * r.max.x) + ", z " + std::to_string(z);
        GameObject& o = t->gameObject();
        o.SetPosition({side * r.max.x, 0, z});
        GameObject& bar = CanvasUnder(t->lifeBar->gameObject());
        t->lifeBar->Hit(0);  // pops the bar in
        const glm::vec3 hit = o.position() + glm::vec3(side * 0.9f, 0.75f, 0) + glm::vec3(0, 2, -1.5f);
        GameObject& n = scene.Instantiate(number, hit);
        n.Get<DañoTextFloating>()->SetDamage(8888, true);
        Handle<GameObject> nh(n);
        for (int f = 0; f < 50; ++f) {
          Engine::Get().Frame();
          const std::string at = where + ", frame " + std::to_string(f);
          out.Check(OnScreen(bar), "life bar", at);
          if (nh) out.Check(OnScreen(CanvasUnder(*nh)), "damage number", at);
          if (t == tanks[0]) out.Check(OnScreen(tagCanvas), "YOU tag", at);
          ++checked;
        }
      }
  EXPECT_EQ(checked, 2 * 3 * 2 * 50);
  for (const auto& [label, n] : out.frames) ADD_FAILURE() << label << " out of the view in " << n << " frames, first " << out.first[label];
}

}  // namespace
}  // namespace vt
