/*
 * Builds the panel shown at the end of a match: title ribbons, exp and trophy lines, coin tallies,
 * a multiplier bar with a stop button, and a continue button. BuildPanelEnd puts PanelEnd on the
 * root first, since both buttons bind to it, then lays out the parts and gives PanelEnd handles to
 * those it drives. Texts start with placeholder figures, and the root is returned inactive. Flying
 * coins are not created here; PanelEnd gets a template that makes them.
 */
#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "core/DrawnRules.h"
#include "menus/CoinUi.h"
#include "menus/PanelEnd.h"
#include "platform/engine/strings.h"

namespace vt {

namespace {

// A tally row: caption on the left, figure on the right; returns the figure's label. The
// caption takes the row up to the figure's box, so a longer wording keeps its words; the
// figure's box holds five digits.
Text& TallyRow(Scene& s, GameObject& row, const std::string& caption, float fontSize, Color figure) {
  ui::Panel(s, row, row.name + "Back", {0, 0}, {780, fontSize * 1.7f}, Color{0, 0, 0, 0.22f});
  // The two boxes meet without overlapping: the caption spans -380 to 160 and the figure 160 to
  // 380, which leaves 10 units at each end of the 780 wide back. Widening one means narrowing the
  // other.
  GameObject& c = ui::Label(s, row, row.name + "Caption", caption, {-110, 0}, fontSize, Font::Title);
  c.Get<Text>()->size = {540, fontSize * 1.5f};
  c.Get<Text>()->align = Align::Left;
  GameObject& v = ui::Label(s, row, row.name + "Value", "0", {270, 0}, fontSize, Font::Numbers, figure);
  v.Get<Text>()->size = {220, fontSize * 1.5f};
  v.Get<Text>()->align = Align::Right;
  return *v.Get<Text>();
}

// The lambda captures nothing, so the template can outlive the panel's construction. Each call
// creates a new coin with no parent; only its face is attached to it. The 50 face on the 64 disc
// leaves a rim of 7 units.
Template CoinTemplate() {
  return {"coinUi", [](Scene& s) -> GameObject& {
            GameObject& c = s.Create("coinUi");
            auto& img = c.Add<Image>();
            img.sprite = "ui/circle";
            img.color = Color::FromBytes(230, 150, 0);
            img.size = {64, 64};
            GameObject& face = s.Create("coinUiFace", &c);
            auto& f = face.Add<Image>();
            f.sprite = "ui/circle";
            f.color = look::kCoin;
            f.size = {50, 50};
            auto& coin = c.Add<CoinUi>();
            coin.distance = 180;
            coin.velocity = 7;
            coin.distanceControlStart = 20;
            coin.distanceControlEnd = 40;
            return c;
          }};
}

// The multiplier widget is shown at 0.18 of its authored size, so it is authored large.
constexpr float kVideoScale = 1.0f / 0.18f;

// Everything inside the widget, fonts included, is multiplied by k, while its own position stays
// in the root's units. The card, for example, is authored about 5222 wide and shows as 940. A
// child added without k would show at about a fifth of its intended size.
GameObject& VideoBonusWidget(Scene& s, GameObject& root, PanelEnd& pe) {
  const float k = kVideoScale;
  GameObject& vb = ui::Node(s, root, "videoBonus", {0, -600});
  ui::Panel(s, vb, "videoBonusCard", {0, 0}, glm::vec2(940, 300) * k, look::kCardLight);
  // Zones: x2 at both ends, x3 between, x5 in the middle; the bounds are the stop rule's.
  struct Zone {
    float from, to;
    const char* label;
    Color color;
  };
  // Each zone starts where the previous one ends and together they cover 0 to 1, so the strip has
  // no gaps. The sides are not mirror images: the x2 zones are 0.174 and 0.194 wide.
  const Zone zones[] = {{0.0f, 0.174f, "x2", look::kOrange},
                        {0.174f, 0.378f, "x3", look::kCoin},
                        {0.378f, 0.592f, "x5", look::kGrass},
                        {0.592f, 0.806f, "x3", look::kCoin},
                        {0.806f, 1.0f, "x2", look::kOrange}};
  const float width = 640 * k;
  const glm::vec2 barPos{-130 * k, 40 * k};
  for (const Zone& z : zones) {
    // Turns the zone's middle, a fraction of the bar, into an offset from the bar's centre. Before
    // scaling, the first zone has its middle at 0.087 * 640 = 55.68, less 320, plus the bar's
    // -130, so it is centred at -394.32 and 111.36 wide.
    const float cx = barPos.x + (z.from + z.to) * 0.5f * width - width * 0.5f;
    const float w = (z.to - z.from) * width;
    GameObject& zone = ui::Panel(s, vb, std::string("zone") + z.label, {cx, barPos.y}, {w, 60 * k}, z.color, "ui/white");
    // The translation gets only the digit, "5" for "x5", so the wording around it can differ by
    // language.
    ui::Label(s, zone, zone.name + "Text", Tr("end.multiplier", {std::string(z.label).substr(1)}), {0, 70 * k}, 44 * k, Font::Title);
  }
  // Shares the strip's centre and width, so the slider's ends line up with the outer zones; move
  // or resize them together. The clear track lets the zone colours show.
  GameObject& slider = ui::Node(s, vb, "videoBonusSlider", barPos);
  auto& sl = slider.Add<Slider>();
  sl.size = {width, 44 * k};  // the handle is 1.5 times as tall: just over the zones, under their labels
  sl.trackColor = Color{1, 1, 1, 0};
  sl.handleSprite = "ui/circle";
  sl.handleColor = Color::FromBytes(255, 255, 255);
  // Nearly square: its caption needs the whole face.
  GameObject& stop = ui::ButtonWith(s, vb, "buttonStopVideoBonus", Tr("end.stop"), {340 * k, 40 * k}, glm::vec2(210, 150) * k,
                                    look::kPurple, pe, "ClickStopVideoBonus", {.endClear = 0});
  ui::Label(s, stop, "buttonStopVideoBonusHint", Tr("end.video"), {0, -100 * k}, 34 * k, Font::Title, look::kCoin);
  // Under the bar only, on two lines: the button's own tag sits under the button.
  GameObject& hint = ui::Label(s, vb, "videoBonusHint", Tr("end.videoHint"), {barPos.x, -85 * k}, 34 * k, Font::Title);
  hint.Get<Text>()->size = glm::vec2(width, 110 * k);
  pe.videoBonusSlider = Handle<Slider>(sl);
  return vb;
}

}  // namespace

GameObject& BuildPanelEnd(Scene& s, GameObject& canvas) {
  GameObject& root = ui::Node(s, canvas, "panelEnd", {0, 0});
  auto& pe = root.Add<PanelEnd>();

  GameObject& back = ui::Panel(s, root, "back", {0, 0}, {kCanvasWidth * 1.2f, kCanvasHeight * 1.2f}, Color{0, 0, 0, 0},
                               "ui/white");
  // Takes pointer hits although it starts fully transparent, and reaches a tenth of the canvas
  // beyond each edge.
  back.Get<Image>()->raycastTarget = true;

  GameObject& card = ui::Node(s, root, "panel", {0, 130});
  look::Card(s, card, "panelCard", {0, 0}, {900, 1080}, look::kCard);
  // Both titles occupy the same place and both start active, so one has to be hidden before the
  // panel is seen.
  GameObject& winTitle = ui::Node(s, card, "WinPanel", {0, 440});
  ui::Panel(s, winTitle, "WinPanelRibbon", {0, 0}, {760, 150}, look::kGrass);
  ui::Label(s, winTitle, "WinPanelText", Tr("end.victory"), {0, 4}, 96, Font::Title, look::kCoin);
  GameObject& loseTitle = ui::Node(s, card, "LosePanel", {0, 440});
  ui::Panel(s, loseTitle, "LosePanelRibbon", {0, 0}, {760, 150}, look::kRed);
  ui::Label(s, loseTitle, "LosePanelText", Tr("end.defeat"), {0, 4}, 96, Font::Title);

  GameObject& exp = ui::Node(s, card, "expParent", {0, 290});
  GameObject& expText = ui::Label(s, exp, "expText", Tr("end.exp", {"0"}), {0, 0}, 64, Font::Numbers, look::kSky);
  expText.Get<Text>()->size = {600, 96};
  // Pokes out above the card, between it and the level bar at the top of the screen.
  GameObject& levelUp = ui::Node(s, card, "levelUp", {0, 625});
  ui::Panel(s, levelUp, "levelUpShadow", {0, -10}, {780, 130}, look::kShadow);
  ui::Panel(s, levelUp, "levelUpRibbon", {0, 0}, {780, 130}, look::kSky);
  GameObject& levelUpText = ui::Label(s, levelUp, "levelUpText", Tr("end.levelUp", {"2"}), {0, 4}, 64, Font::Title,
                                      look::kCoin);
  levelUpText.Get<Text>()->size = {740, 110};
  levelUp.SetActive(false);
  GameObject& copas = ui::Node(s, card, "copasParent", {0, 190});
  look::TrophyIcon(s, copas, "copasIcon", {-90, 4}, 80);
  GameObject& copasText = ui::Label(s, copas, "copasText", "+0", {60, 0}, 60, Font::Numbers, look::kCoin);
  copasText.Get<Text>()->size = {260, 90};

  // Rows in font 50 are 85 tall and 100 apart, leaving gaps of 15. The total, in font 72, is about
  // 122 tall and gets a wider gap.
  GameObject& damageRow = ui::Node(s, card, "damageParent", {0, 60});
  Text& damage = TallyRow(s, damageRow, Tr("end.damage"), 50, Color{1, 1, 1, 1});
  GameObject& winRow = ui::Node(s, card, "winParent", {0, -40});
  Text& win = TallyRow(s, winRow, Tr("end.winBonus"), 50, Color{1, 1, 1, 1});
  GameObject& moneyRow = ui::Node(s, card, "moneyParent", {0, -140});
  Text& moneyBonus = TallyRow(s, moneyRow, Tr("end.coinBonus"), 50, Color{1, 1, 1, 1});
  GameObject& totalRow = ui::Node(s, card, "totalParent", {0, -290});
  Text& total = TallyRow(s, totalRow, Tr("end.total"), 72, look::kCoin);
  // Covers 5 to 75, inside the caption's box, so the total's caption has 385 units before it meets
  // the coin.
  look::CoinIcon(s, totalRow, "totalCoin", {40, 0}, 70);
  // An empty node that only marks a position, over the total's figure.
  GameObject& exit = ui::Node(s, totalRow, "pointExtiCoins", {230, 0});

  // The card ends at 130 - 540 = -410 and the widget, at its shown size, starts at -450, so a
  // taller card has just 40 units to grow into.
  GameObject& vb = VideoBonusWidget(s, root, pe);

  GameObject& ok = ui::Node(s, root, "ok", {0, -820});
  ui::Panel(s, ok, "okShadow", {0, -12}, {560, 160}, look::kShadow);
  // The click handler is named by text, so renaming the method in PanelEnd means changing this
  // string too.
  ui::ButtonWith(s, ok, "okFace", Tr("end.continue"), {0, 0}, {560, 160}, look::kGrass, pe, "Continue");

  // A new part that PanelEnd must drive needs its handle set here as well; only the slider's is
  // set elsewhere, in VideoBonusWidget.
  pe.copasGainColor = look::kCoin;
  pe.copasLossColor = look::kRed;
  pe.levelUp = Handle<GameObject>(levelUp);
  pe.levelUpText = Handle<Text>(levelUpText.Get<Text>());
  pe.panel = Handle<GameObject>(card);
  pe.back = Handle<Image>(back.Get<Image>());
  pe.LosePanel = Handle<GameObject>(loseTitle);
  pe.WinPanel = Handle<GameObject>(winTitle);
  pe.expParent = Handle<GameObject>(exp);
  pe.expText = Handle<Text>(expText.Get<Text>());
  pe.copasParent = Handle<GameObject>(copas);
  pe.copasText = Handle<Text>(copasText.Get<Text>());
  pe.damageParent = Handle<GameObject>(damageRow);
  pe.winParent = Handle<GameObject>(winRow);
  pe.moneyParent = Handle<GameObject>(moneyRow);
  pe.totalParent = Handle<GameObject>(totalRow);
  pe.damage = Handle<Text>(damage);
  pe.win = Handle<Text>(win);
  pe.moneyBonus = Handle<Text>(moneyBonus);
  pe.total = Handle<Text>(total);
  pe.videoBonus = Handle<GameObject>(vb);
  // Read once, while the panel is being built, so later changes to the rules do not reach this
  // copy.
  pe.speedFlecha = {static_cast<float>(Rules().arrowSpeedFrom), static_cast<float>(Rules().arrowSpeedTo)};
  pe.ok = Handle<GameObject>(ok);
  pe.coinUi = CoinTemplate();
  pe.pointExtiCoins = Handle<GameObject>(exit);
  // Opened by the screen controller when a tank dies.
  root.SetActive(false);
  return root;
}

}  // namespace vt
