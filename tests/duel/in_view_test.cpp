// What the player must be able to see, by the geometry of what is drawn: the labels over the
// tanks (life bars, damage numbers, the YOU tag) inside the view at the side walls; the
// level and coin pills clear of the match timer and the VS badge clear of the YOU tags; the
// player's own tank clear of the start panel.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "duel/Bala.h"
#include "duel/DanoTextFloating.h"
#include "duel/DuelHints.h"
#include "duel/InView.h"
#include "duel/TankMovement.h"
#include "menus/PanelMatch.h"
#include "menus/PanelStart.h"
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

std::string Show(const Box& b) {
  return "x " + std::to_string(b.min.x) + " to " + std::to_string(b.max.x) + ", y " + std::to_string(b.min.y) +
         " to " + std::to_string(b.max.y);
}

// Frames with a label cut by the view's edges, per label, and the first of them (a hidden
// or zero-scaled label counts as inside).
struct OutOfView {
  std::map<std::string, int> seen, frames;
  std::map<std::string, std::string> first;
  void Check(const Box& b, const std::string& label, const std::string& at) {
    if (b.empty() || b.max.x - b.min.x < 1) return;
    ++seen[label];
    if (b.min.x >= -kCanvasWidth / 2 && b.max.x <= kCanvasWidth / 2 && b.min.y >= -kCanvasHeight / 2 &&
        b.max.y <= kCanvasHeight / 2)
      return;
    if (frames[label]++ == 0) first[label] = at + ": " + Show(b);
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
  PanelStart::instance->Play();  // as a player starts: the menu camera goes off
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
        }
      }
  for (const char* label : {"life bar", "damage number", "YOU tag"}) EXPECT_GT(out.seen[label], 50) << label;
  for (const auto& [label, n] : out.frames)
    ADD_FAILURE() << label << " out of the view in " << n << " frames, first " << out.first[label];
}

// A label near the view's right edge, kept in the view after each change to what it is
// made of: a wider image, a wider widget shown or added, a text set, a widget moved; and let
// back where it was once the wider widget is hidden again.
TEST(InView, ALabelIsMeasuredAsItsWidgetsAreNow) {
  struct Label {
    Scene scene{"labels"};
    GameObject& label = scene.Create("label");
    GameObject& canvas = scene.Create("canvas", &label);
    GameObject& bar = scene.Create("bar", &canvas);
    Label() {
      GameObject& cam = scene.Create("camera");
      cam.SetLocalPosition({0, 0, -10});
      cam.Add<Camera>();
      label.SetLocalPosition({1.5f, 0, 0});  // about 400 of the view's 540 canvas units right of its centre
      auto& c = canvas.Add<Canvas>();
      c.worldSpace = true;
      c.unitsPerPixel = 0.01f;
      bar.Add<Image>().size = {40, 10};
    }
    GameObject& Widget(bool shown) {
      GameObject& w = scene.Create("wide", &bar);
      w.Add<Image>().size = {120, 10};
      w.SetActive(shown);
      return w;
    }
  };
  const float edge = kCanvasWidth / 2 - 12;  // KeepInView's margin
  struct Case {
    const char* name;
    std::function<void(Label&)> before, change;
  } cases[] = {
      {"its image widened", nullptr, [](Label& l) { l.bar.Get<Image>()->size.x = 120; }},
      {"a wider widget shown", [](Label& l) { l.Widget(false); },
       [](Label& l) { l.scene.Find("wide")->SetActive(true); }},
      {"a wider widget added", nullptr, [](Label& l) { l.Widget(true); }},
      {"a text set", [](Label& l) { l.bar.Add<Text>().size = {120, 10}; },
       [](Label& l) { l.bar.Get<Text>()->text = "8888"; }},
      {"its widget moved", nullptr, [](Label& l) { l.bar.SetLocalPosition({60, 0, 0}); }},
      {"its widget turned on its side", [](Label& l) { l.bar.Get<Image>()->size = {10, 120}; },
       [](Label& l) { l.bar.SetLocalEuler({0, 0, 90}); }},
      {"a wider image switched on",
       [](Label& l) {
         Image& wide = l.scene.Create("wideImage", &l.bar).Add<Image>();
         wide.size = {120, 10};
         wide.SetEnabled(false);
       },
       [](Label& l) { l.scene.Find("wideImage")->Get<Image>()->SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Label l;
    if (c.before) c.before(l);
    for (int i = 0; i < 3; ++i) KeepInView(l.label);  // at rest: inside, nothing moves
    ASSERT_FLOAT_EQ(l.label.position().x, 1.5f);
    const float restingRight = OnScreen(l.canvas).max.x;
    ASSERT_LT(restingRight, edge - 50);
    c.change(l);
    ASSERT_GT(OnScreen(l.canvas).max.x, edge) << "the change does not reach past the edge";
    KeepInView(l.label);
    EXPECT_NEAR(OnScreen(l.canvas).max.x, edge, 0.5f);
    if (GameObject* wide = l.scene.Find("wide"); wide && wide->activeSelf()) {
      l.label.SetLocalPosition({1.5f, 0, 0});
      wide->SetActive(false);
      KeepInView(l.label);
      EXPECT_NEAR(OnScreen(l.canvas).max.x, restingRight, 0.5f) << "hidden again";
    }
  }
}

// The screen-canvas rectangle of the shown widgets at or under `o` (none when it is hidden).
Box OnCanvas(const GameObject* o) {
  Box box;
  if (!o || !o->activeInHierarchy()) return box;
  std::function<void(const GameObject&)> walk = [&](const GameObject& g) {
    if (!g.activeInHierarchy()) return;
    glm::vec2 size(0);
    if (const Image* i = g.Get<Image>(); i && i->enabled() && i->color.a > 0) size = i->size;
    if (const Text* t = g.Get<Text>(); t && t->enabled() && !t->text.empty()) size = t->size;
    const glm::vec2 half = glm::abs(size * glm::vec2(g.lossyScale())) * 0.5f;
    if (half.x > 0.5f && half.y > 0.5f) {
      const glm::vec2 c(g.position());
      box.min = glm::min(box.min, c - half);
      box.max = glm::max(box.max, c + half);
    }
    for (auto& ch : g.children())
      if (ch) walk(*ch);
  };
  walk(*o);
  return box;
}

bool Overlap(const Box& a, const Box& b) {
  return !a.empty() && !b.empty() && a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// A disc (the VS badge) against a rectangle.
bool Overlap(glm::vec2 centre, float radius, const Box& b) {
  if (b.empty() || radius <= 0.5f) return false;
  const glm::vec2 nearest = glm::clamp(centre, b.min, b.max);
  return glm::length(nearest - centre) < radius;
}

// The level and coin pills against the match timer, and the VS badge against the YOU tags
// (the caption and name on the player's card, the tag on the floor), on every frame from
// the scene's start through matchmaking, the duel and the end panel's return of the pills.
// The whole view, UI included, is letterboxed to 9:16, so a clash in canvas units is one
// at every window from 9:16 to 3:4; the rectangles are checked in each window's pixels.
TEST(ScreenLayout, PillsClearTheTimerAndVsClearsYouOnEveryFrame) {
  const glm::vec2 windows[] = {{540, 960}, {1080, 1920}, {1200, 1920}, {1440, 1920}, {768, 1024}};
  struct Case {
    const char* name;
    int seconds;  // on the match clock
    double killAfter;  // seconds into the duel; never when negative
  } cases[] = {{"a kill", 60, 2}, {"the time-out", 3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameManager& gm = test::StartGame(7, [](PrefStore& p) { p.SetInt("gamesPlayed", 2); });
    Scene& scene = *Engine::Get().scene();
    PanelMatch& pm = *PanelMatch::instance;
    test::SetFieldOf(pm, "time", static_cast<int64_t>(c.seconds));
    GameObject* money = scene.Find("parentMoney");
    GameObject* level = scene.Find("parentExp");
    GameObject* timer = pm.parentTimer.get();
    GameObject* caption = scene.Find("youCaption");
    ASSERT_TRUE(money && level && timer && caption && pm.vs && pm.yourName);
    GameObject& tag = *scene.All<YouTag>().front()->tag;

    std::map<std::string, int> clashes;
    std::map<std::string, std::string> first;
    int pillFramesWithTimer = 0, vsFrames = 0;
    auto clash = [&](const std::string& what, const std::string& detail) {
      if (clashes[what]++ == 0) first[what] = "at " + std::to_string(Engine::Get().time().time) + " s: " + detail;
    };
    double duelAt = -1, endAt = -1;
    for (int f = 0; f < 30 * 60 && (endAt < 0 || Engine::Get().time().time < endAt + 4); ++f) {
      if (f == 90) PanelStart::instance->Play();  // once the pills have slid in
      Engine::Get().Frame();
      const double now = Engine::Get().time().time;
      if (duelAt < 0 && gm.tankYou->CanShot()) duelAt = now;
      if (c.killAfter >= 0 && duelAt >= 0 && endAt < 0 && now >= duelAt + c.killAfter) gm.tankEnemy->lifeBar->ForceKill();
      if (endAt < 0 && gm.IsSomeoneDead()) endAt = now;

      const Box t = OnCanvas(timer);
      if (!t.empty() && (OnCanvas(money).max.x > OnCanvas(money).min.x || OnCanvas(level).max.x > OnCanvas(level).min.x))
        ++pillFramesWithTimer;
      const float radius = 23 * pm.vs->lossyScale().x;  // the badge's ring is 46 across
      if (pm.vs->activeInHierarchy() && radius > 1) ++vsFrames;
      for (const glm::vec2 w : windows) {
        // Canvas rectangles in this window's pixels (y down, so the corners swap).
        auto px = [&](const Box& b) {
          if (b.empty()) return b;
          const glm::vec2 p = CanvasToScreen(b.min, w), q = CanvasToScreen(b.max, w);
          return Box{glm::min(p, q), glm::max(p, q)};
        };
        const std::string in = " in " + std::to_string(int(w.x)) + "x" + std::to_string(int(w.y));
        for (auto [pill, name] : {std::pair{money, "coin pill"}, std::pair{level, "level pill"}})
          if (Overlap(px(OnCanvas(pill)), px(t))) clash(std::string(name) + " over the timer", Show(OnCanvas(pill)) + " against " + Show(t) + in);
        if (!pm.vs->activeInHierarchy()) continue;
        const glm::vec2 centre = CanvasToScreen(glm::vec2(pm.vs->position()), w);
        const float r = radius * CanvasScale(w);
        const Box you[] = {OnCanvas(caption), OnCanvas(&pm.yourName->gameObject()), OnScreen(tag)};
        const char* names[] = {"the card's YOU caption", "the card's YOU name", "the YOU tag on the floor"};
        for (int i = 0; i < 3; ++i)
          if (Overlap(centre, r, px(you[i])))
            clash(std::string("VS over ") + names[i], "radius " + std::to_string(radius) + " against " + Show(you[i]) + in);
      }
    }
    ASSERT_GT(endAt, 0) << "the duel did not end";
    // The timer leaves when the end panel's card comes, before the pills come back: the
    // frames with both are those of the pills leaving at Play.
    EXPECT_GT(pillFramesWithTimer, 10) << "the pills never showed with the timer";
    EXPECT_GT(vsFrames, 30) << "the VS badge never showed";
    for (const auto& [what, n] : clashes)
      ADD_FAILURE() << what << " in " << n << " frame-windows, first " << first[what];
  }
}

// The player's own tank on the start screen, clear of every part of the start panel and of
// the pills, while the menu camera turns round it; after Play the duel's camera draws.
TEST(ScreenLayout, TheStartScreenShowsThePlayersTank) {
  test::StartGame(1, [](PrefStore& p) { p.SetInt("gamesPlayed", 2); });
  Scene& scene = *Engine::Get().scene();
  GameManager& gm = *GameManager::instance;
  GameObject* panel = scene.Find("panelStart");
  ASSERT_TRUE(panel);
  std::vector<GameObject*> cover;
  for (auto& ch : panel->children())
    if (ch) cover.push_back(ch.get());
  cover.push_back(scene.Find("parentMoney"));
  cover.push_back(scene.Find("parentExp"));
  int seen = 0;
  for (int f = 0; f < 15 * 60; ++f) {
    Engine::Get().Frame();
    if (f < 75 || f % 30) continue;  // once the pills have slid in; every half second of a half turn
    const Camera* cam = Camera::Main(scene);
    ASSERT_TRUE(cam);
    // The hull and turret: a box round the tank's base, up to the turret's top.
    const glm::vec3 at = gm.tankYou->gameObject().position();
    Box tank;
    for (const float x : {-0.86f, 0.86f})
      for (const float y : {0.0f, 1.4f})
        for (const float z : {-0.86f, 0.86f}) {
          const auto p = cam->Project(at + glm::vec3(x, y, z));
          ASSERT_TRUE(p);
          tank.min = glm::min(tank.min, p->canvas);
          tank.max = glm::max(tank.max, p->canvas);
        }
    const std::string when = "at " + std::to_string(Engine::Get().time().time) + " s, the tank " + Show(tank);
    EXPECT_GT(tank.max.x - tank.min.x, 250) << "too small to see a skin, " << when;
    EXPECT_TRUE(tank.min.x > -kCanvasWidth / 2 && tank.max.x < kCanvasWidth / 2 && tank.min.y > -kCanvasHeight / 2 &&
                tank.max.y < kCanvasHeight / 2)
        << when;
    for (GameObject* o : cover)
      EXPECT_FALSE(Overlap(OnCanvas(o), tank)) << o->name << " " << Show(OnCanvas(o)) << " covers it, " << when;
    ++seen;
  }
  EXPECT_GT(seen, 20);
  PanelStart::instance->Play();
  Engine::Get().Frame();
  EXPECT_EQ(Camera::Main(scene)->gameObject().name, "mainCamera");
}


// Everything of a widget tree that is drawn, on the screen canvas, whether it sits on the
// screen's canvas or on a world-space one (the YOU tag).
Box Drawn(GameObject& o) { return o.Get<Canvas>() && o.Get<Canvas>()->worldSpace ? OnScreen(o) : OnCanvas(&o); }

// "YOU" is said once on the way into a duel: on the player's card, or (once the cards have
// gone) by the tag on the floor, never two of them on one frame. With a stored name the card
// shows the name with "YOU" over it.
TEST(ScreenLayout, MatchmakingSaysYouOnce) {
  for (const char* name : {"", "ALICE"}) {
    SCOPED_TRACE(*name ? "a stored name" : "no stored name");
    const std::string stored = name;
    GameManager& gm = test::StartGame(3, [&](PrefStore& p) {
      p.SetInt("gamesPlayed", 2);
      if (!stored.empty()) p.SetString("userName", stored);
    });
    Scene& scene = *Engine::Get().scene();
    GameObject& tag = *scene.All<YouTag>().front()->tag;
    const std::string you = "YOU";
    PanelStart::instance->Play();
    int most = 0, framesWithOne = 0;
    std::string worst;
    for (int f = 0; f < 8 * 60; ++f) {
      Engine::Get().Frame();
      std::string seen;
      int n = 0;
      for (Text* t : scene.All<Text>()) {
        if (t->text != you || !t->enabled() || !t->gameObject().activeInHierarchy()) continue;
        if (t->gameObject().parent()->parent().get() == &tag) continue;  // the floor tag's own, counted below
        const Box b = OnCanvas(&t->gameObject());
        if (b.empty() || b.max.x - b.min.x < 2) continue;  // scaled away
        ++n, seen += " " + t->gameObject().name;
      }
      if (tag.activeInHierarchy()) ++n, seen += " the floor tag";
      if (n > most) most = n, worst = "at " + std::to_string(Engine::Get().time().time) + " s:" + seen;
      framesWithOne += n == 1;
    }
    EXPECT_LE(most, 1) << worst;
    EXPECT_GT(framesWithOne, 60) << "YOU never showed";
    EXPECT_TRUE(gm.tankYou->CanShot()) << "the duel did not start";
  }
}

// The first match's tapping hand, bobbing by its hint, against the YOU tag under the
// player's tank, wherever in the arena the tank stands, and against the hint's card.
TEST(ScreenLayout, TheTapHintsHandLeavesTheYouTagUncovered) {
  GameManager& gm = test::StartGame(1, [](PrefStore& p) { p.SetInt("gamesPlayed", 0); });
  Scene& scene = *Engine::Get().scene();
  PanelStart::instance->Play();
  for (int f = 0; f < 8 * 60 && !gm.tankYou->CanShot(); ++f) Engine::Get().Frame();
  ASSERT_TRUE(gm.tankYou->CanShot());
  gm.tankYou->tankMovement->SetActive(false);
  gm.tankEnemy->gameObject().SetPosition({0, 0, 6});
  const TapHint& hint = *scene.All<TapHint>().front();
  GameObject& hand = *hint.hand;
  GameObject& tag = *scene.All<YouTag>().front()->tag;
  const Box card = OnCanvas(scene.Find("tapHintCard"));
  const TankMovement::Rect r = gm.tankYou->tankMovement->bounds;
  int checked = 0;
  for (float x = r.min.x; x <= r.max.x + 1e-3f; x += (r.max.x - r.min.x) / 8)
    for (float z = r.min.y; z <= r.max.y + 1e-3f; z += (r.max.y - r.min.y) / 6) {
      gm.tankYou->gameObject().SetPosition({x, 0, z});
      Engine::Get().Frame();
      if (!tag.activeInHierarchy() || !hand.activeInHierarchy()) continue;
      Box h = OnCanvas(&hand);
      h.max.y += 40;  // the top of its bob
      const Box t = Drawn(tag);
      EXPECT_FALSE(Overlap(h, t)) << "tank at " << x << ", " << z << ": hand " << Show(h) << ", tag " << Show(t);
      EXPECT_FALSE(Overlap(h, card)) << "the hand " << Show(h) << " on its card " << Show(card);
      ++checked;
    }
  EXPECT_GT(checked, 40);
}

// The camera drone over the far wall follows the player's tank sideways; wherever it is, it
// stays clear of the match timer.
TEST(ScreenLayout, TheDroneNeverSitsOnTheTimer) {
  GameManager& gm = test::StartGame(1, [](PrefStore& p) { p.SetInt("gamesPlayed", 2); });
  Scene& scene = *Engine::Get().scene();
  PanelStart::instance->Play();
  for (int f = 0; f < 8 * 60 && !gm.tankYou->CanShot(); ++f) Engine::Get().Frame();
  Engine::Get().Frame();
  GameObject& drone = *scene.Find("drone");
  const Camera& cam = *Camera::Main(scene);
  const Box timer = OnCanvas(PanelMatch::instance->parentTimer.get());
  ASSERT_FALSE(timer.empty());
  const TankMovement::Rect r = gm.tankYou->tankMovement->bounds;
  for (float x = r.min.x; x <= r.max.x + 1e-3f; x += (r.max.x - r.min.x) / 16) {
    glm::vec3 at = drone.position();
    at.x = x;
    // Body and rotors, however the drone turns.
    Box d;
    for (const float dx : {-0.75f, 0.75f})
      for (const float dy : {-0.16f, 0.22f})
        for (const float dz : {-0.75f, 0.75f}) {
          const auto p = cam.Project(at + glm::vec3(dx, dy, dz));
          ASSERT_TRUE(p);
          d.min = glm::min(d.min, p->canvas);
          d.max = glm::max(d.max, p->canvas);
        }
    EXPECT_FALSE(Overlap(d, timer)) << "drone at x " << x << ": " << Show(d) << ", timer " << Show(timer);
  }
}

// The shop's card hides the start panel behind it: no part of the panel (the name card, the
// side buttons, the upgrades, PLAY) shows round its edges.
TEST(ScreenLayout, TheShopCardCoversTheStartPanel) {
  test::StartGame(1, [](PrefStore& p) { p.SetInt("gamesPlayed", 2); });
  Scene& scene = *Engine::Get().scene();
  test::RunFrames(120);
  PanelStart::instance->OpenShop();
  test::RunFrames(120);
  GameObject* card = scene.Find("shopCard");
  GameObject* panel = scene.Find("panelStart");
  ASSERT_TRUE(card && card->activeInHierarchy() && panel);
  ASSERT_EQ(card->Get<Image>()->color.a, 1.0f);
  const glm::vec2 half = card->Get<Image>()->size * glm::vec2(card->lossyScale()) * 0.5f;
  const Box c{glm::vec2(card->position()) - half, glm::vec2(card->position()) + half};
  int parts = 0;
  for (auto& ch : panel->children()) {
    if (!ch || !ch->activeInHierarchy()) continue;
    const Box b = OnCanvas(ch.get());
    if (b.empty()) continue;
    ++parts;
    EXPECT_TRUE(b.min.x >= c.min.x && b.max.x <= c.max.x && b.min.y >= c.min.y && b.max.y <= c.max.y)
        << ch->name << " " << Show(b) << " round the card " << Show(c);
  }
  EXPECT_GT(parts, 4);
}

}  // namespace
}  // namespace vt
