// The shop's swipe rule and dots, price labels, purchases as one transaction, and the
// guard that keeps ids that are no skin out of the preference keys (shop and gift).
#include "tests/menus/shop_fixture.h"

namespace vt::test {
namespace {

// The price is divided by 1000 and the fraction dropped, never rounded: 2500 gives "2K". Negative
// values move toward zero as well, so -1500 gives "-1K" and -999 gives "0K" without a minus sign.
TEST(PriceLabel, ThousandsTruncatedTowardZero) {
  struct Case {
    int price;
    const char* want;
  } cases[] = {{0, "0K"}, {999, "0K"}, {1000, "1K"}, {2500, "2K"}, {15000, "15K"}, {-1500, "-1K"}, {-999, "0K"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(SkinUi::PriceLabel(c.price), c.want);
  }
}

class ShopTest : public ShopScene {
 protected:
  // Goes through the screen controller as the game does, then runs one frame with the shop
  // visible.
  void Open() {
    CanvasController::instance->ShowShop();
    Frames(1);
  }
  // One press at screen x = 540 + offsets[0], moved through the other offsets (one frame
  // each), then released. y is below the cells, so no cell is under the finger.
  static void Press(const std::vector<float>& offsets) {
    // Input is queued and taken up by the next frame. Each move gets a frame of its own so that
    // the shop sees every offset; queued together, a slow drag could not be told from a jump.
    Input& in = TheInput();
    in.QueuePointerDown({540 + offsets.front(), 1700});
    Frames(1);
    for (size_t i = 1; i < offsets.size(); ++i) {
      in.QueuePointerMove({540 + offsets[i], 1700});
      Frames(1);
    }
    in.QueuePointerUp({540 + offsets.back(), 1700});
    Frames(1);
  }
};

// A press may change the page once, when its travel reaches 50 pixels, and is then used up. A
// refusal uses it up too: on page 0, going 60 right and then back to 60 left changes nothing,
// though the second offset would be enough on its own.
TEST_F(ShopTest, SwipesChangeOnePagePerPressAtFiftyPixels) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> presses;  // each press: x offsets visited
    // The page and the number of click sounds expected. They differ when the player goes there and
    // back, as left then right ends on page 0 after two clicks.
    int page;
    int clicks;
  } cases[] = {
      {"49 px left does nothing", {{0, -49}}, 0, 0},
      {"50 px left shows the next page", {{0, -50}}, 1, 1},
      {"right on page 0 is refused silently", {{0, 50}}, 0, 0},
      {"a refused press is used up", {{0, 60, -60}}, 0, 0},
      {"one press, one page however far", {{0, -50, -200, -400}}, 1, 1},
      {"three presses stop at the last page", {{0, -60}, {0, -60}, {0, -60}}, 2, 2},
      {"left then right comes back", {{0, -60}, {0, 60}}, 0, 2},
      {"a slow drag changes when it reaches 50", {{0, -20, -40, -49, -50}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Open();
    // Clears the sounds made by opening the shop, so the count below covers the swipes alone.
    TheRecorder().Clear();
    for (const auto& p : c.presses) Press(p);
    Frames(30);  // page moves take 0.25 s
    PanelShop& shop = One<PanelShop>();
    EXPECT_EQ(shop.indexCurrentPage, c.page);
    EXPECT_EQ(Cues("PlayClick"), c.clicks);
    EXPECT_TRUE(shop.canChangePage);
    // Pages sit side by side and their parent moves left by one spacing per page, so page 2 puts
    // it at minus two spacings.
    EXPECT_FLOAT_EQ(shop.pagesParent->localPosition().x, -PanelShop::kPageSpacing * static_cast<float>(c.page));
    GameObject& dots = *shop.indexParent;
    ASSERT_EQ(dots.childCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // Exactly the dot of the current page carries the highlight colour; checking all three
      // catches one left lit by the page before.
      EXPECT_EQ(dots.child(i)->Get<Image>()->color,
                static_cast<int>(i) == c.page ? shop.colorCurrentPage : shop.colorBase);
    }
  }
}

// The swipe is made before the shop opens and must not be remembered and acted on once it does.
TEST_F(ShopTest, HiddenShopRunsNoSwipeCheck) {
  Start();
  Press({0, -100});
  Open();
  EXPECT_EQ(One<PanelShop>().indexCurrentPage, 0);
  EXPECT_EQ(Cues("PlayClick"), 0);
}

TEST_F(ShopTest, CellsShowTheFirstTwentySevenSkinsInOrder) {
  Start();
  Open();
  auto cells = Cells();
  auto& catalogue = SkinsManager::instance->GetAllSkins();
  ASSERT_EQ(cells.size(), 27u);
  ASSERT_GE(catalogue.size(), 27u);
  for (size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cells[k]->skin.id, catalogue[k].id);
    EXPECT_EQ(cells[k]->skinImage->sprite, catalogue[k].image);
    // On a fresh profile the base skin is the only one already owned.
    EXPECT_EQ(cells[k]->bloqued, catalogue[k].id != "base");
  }
}

TEST_F(ShopTest, TapOnACellBuysItAndOnlyThatCellIsRedrawn) {
  Prefs().SetInt("money", 5000);
  Start();
  Open();
  // Buttons that have just appeared ignore presses for a moment, so a tap made too early would be
  // lost.
  Settle();
  SkinUi& sky = *Cells()[1];
  // The last column of the world matrix is the cell's position on the canvas. Turning it into a
  // screen point sends the tap through the real pointer dispatch instead of calling the cell
  // directly.
  const glm::vec2 screen = CanvasToScreen(glm::vec2(sky.gameObject().localToWorld()[3]), ScreenSize());
  Prefs().SetInt("coal", 1);  // owned behind the shop's back: its cell is not redrawn yet
  TheInput().QueuePointerDown(screen);
  TheInput().QueuePointerUp(screen);
  Frames(2);
  // The price of 1000 is taken once from the 5000 coins.
  EXPECT_EQ(Prefs().GetInt("money"), 4000);
  EXPECT_EQ(Prefs().GetString("currentSkin"), "sky");
  EXPECT_FALSE(sky.bloqued);
  // This cell still looks locked although its skin is now owned, which shows that the purchase
  // redrew its own cell and no other.
  EXPECT_TRUE(Cells()[6]->bloqued);
}

// Ids that are no skin of the catalogue: profile keys, near misses of a real id, empty.
const char* const kCraftedIds[] = {"money", "gamesPlayed", "currentSkin", "freeSkin", "", "base ", "Sky", "sky\n"};

// An owned skin is stored under its own id, so an id such as "money" would write over the player's
// coins if it were taken at its word. The whole store must stay as it was.
TEST_F(ShopTest, CraftedIdIsNeitherBoughtNorEquippedNorWritten) {
  for (const char* id : kCraftedIds) {
    SCOPED_TRACE(id);
    FreshProfile();
    Prefs().SetInt("money", 5000);
    Start();
    Open();
    const auto before = Prefs().All();
    // A copy of a real skin with a false id and a price of 0, so that neither a missing field nor
    // a lack of coins can be the reason for the refusal.
    Skin crafted = SkinsManager::instance->GetAllSkins()[1];
    crafted.id = id;
    crafted.price = 0;
    SkinUi& cell = *Cells()[1];
    cell.SetSkin(crafted);
    cell.Click();
    const auto after = Prefs().All();
    // Sizes are compared first, and the test stops on a difference, so that the loop below can
    // index both lists together.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].key, before[i].key);
      EXPECT_EQ(after[i].intValue, before[i].intValue) << after[i].key;
      EXPECT_EQ(after[i].stringValue, before[i].stringValue) << after[i].key;
    }
    EXPECT_EQ(Cues("PlayGood"), 0);
  }
}

TEST_F(ShopTest, CraftedGiftIsNotGranted) {
  for (const char* id : kCraftedIds) {
    SCOPED_TRACE(id);
    FreshProfile();
    // A marked balance: granting a gift with the id "money" would replace 77.
    Prefs().SetInt("money", 77);
    Start();
    const auto before = Prefs().All().size();
    PanelGift& gift = *PanelGift::instance;
    // Starts from a real skin and changes just the id, then confirms the reward directly, as if
    // the video had been watched to the end.
    gift.skinGift = SkinsManager::instance->GetAllSkins()[2];
    gift.skinGift.id = id;
    gift.ConfirmVideoReward();
    EXPECT_EQ(Prefs().All().size(), before);
    EXPECT_EQ(Prefs().GetInt("money"), 77);
    EXPECT_EQ(Prefs().GetInt("freeSkin"), 9);
    EXPECT_EQ(Prefs().GetString("currentSkin"), "base");
    EXPECT_TRUE(log::Contains("nothing granted"));
  }
}

// Calls the catalogue's own unlock, below the shop and the gift panel, so the check holds for
// whoever calls it.
TEST_F(ShopTest, UnlockSkinRefusesIdsThatAreNoSkin) {
  Start();
  Prefs().SetInt("money", 12);
  for (const char* id : kCraftedIds) {
    SCOPED_TRACE(id);
    SkinsManager::instance->UnlockSkin(id);
  }
  EXPECT_EQ(Prefs().GetInt("money"), 12);
  // Neither the empty id nor the near miss in capitals may leave a key behind; ids have to match
  // exactly.
  EXPECT_FALSE(Prefs().HasKey(""));
  EXPECT_FALSE(Prefs().HasKey("Sky"));
  EXPECT_EQ(Prefs().GetString("currentSkin"), "base");
}

}  // namespace
}  // namespace vt::test
