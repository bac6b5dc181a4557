/*
 * Builds small scenes of canvases and elements and checks the rectangles, draw order and pointer
 * hits that UiLayout derives from them. element() makes an object with a RectLayout under a
 * parent, build() lays out the scene, and rectOf() looks up the result. A layout is a snapshot:
 * objects must be set up before build(), and a later change to the scene shows only in a new
 * build. Rectangles are x, y, width and height with y growing downwards, against a 1280 by 720
 * canvas.
 */
#include "platform/ui/UiLayout.h"

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/ui/Widgets.h"

namespace tc {
namespace {

void expectRect(const glm::vec4& got, const glm::vec4& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << "component " << i;
}

class UiLayoutTest : public ::testing::Test {
 protected:
  Scene scene{"ui"};
  // Declared after scene because members are initialised in order of declaration and this one is
  // created from scene.
  GameObject& canvas = scene.createObject("canvas");

  void SetUp() override { canvas.addComponent<Canvas>(); }

  /// The fields of a RectLayout.
  struct Box {
    glm::vec2 anchor{0.5f}, size{100, 30}, pivot{0.5f}, offset{0};
    bool stretch = false;
  };
  GameObject& element(GameObject& parent, const std::string& name, const Box& s) {
    GameObject& o = scene.createObject(name, &parent);
    auto& l = o.addComponent<RectLayout>();
    l.anchor = s.anchor;
    l.size = s.size;
    l.pivot = s.pivot;
    l.offset = s.offset;
    l.stretch = s.stretch;
    return o;
  }
  static Box anchored(glm::vec2 anchor, glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f},
                      glm::vec2 offset = {0, 0}) {
    return {anchor, size, pivot, offset, false};
  }
  static Box stretched(glm::vec2 margin = {0, 0}) {
    // The margin travels in the offset field: {40, 20} takes 40 off both left and right and 20 off
    // both top and bottom, leaving 1200 by 680 of the canvas.
    return {{0.5f, 0.5f}, {0, 0}, {0.5f, 0.5f}, margin, true};
  }
  glm::vec4 rectOf(const UiLayout& layout, const GameObject& o) {
    const int i = layout.indexOf(&o);
    EXPECT_GE(i, 0) << o.name() << " not laid out";
    // EXPECT_GE lets the test run on, so an index of -1 must be kept away from nodes(). The
    // rectangle of -1s matches no wanted one.
    return i < 0 ? glm::vec4(-1) : layout.nodes()[static_cast<size_t>(i)].rect;
  }
  UiLayout build() {
    UiLayout layout;
    Scene* scenes[] = {&scene};
    layout.build(scenes);
    return layout;
  }
};

TEST_F(UiLayoutTest, AnchoredAndStretchedElementsLandWhereTheyShould) {
  struct Case {
    const char* name;
    Box layout;
    glm::vec4 want;
  };
  // An anchored position is anchor times parent size, plus offset, less pivot times own size. For
  // offsetFromTopCentre, x = 640 + 10 - 150 = 500 and y = 0 + 20 - 0 = 20.
  const Case cases[] = {
      {"centre", anchored({0.5f, 0.5f}, {200, 100}), {540, 310, 200, 100}},
      {"topLeftCorner", anchored({0, 0}, {100, 30}, {0, 0}), {0, 0, 100, 30}},
      {"bottomRightCorner", anchored({1, 1}, {100, 30}, {1, 1}), {1180, 690, 100, 30}},
      {"offsetFromTopCentre", anchored({0.5f, 0}, {300, 60}, {0.5f, 0}, {10, 20}), {500, 20, 300, 60}},
      {"fills", stretched(), {0, 0, 1280, 720}},
      {"fillsWithAMargin", stretched({40, 20}), {40, 20, 1200, 680}},
  };
  // The case names become object names and are looked up again below, so they must differ.
  for (const Case& c : cases) element(canvas, c.name, c.layout);
  const UiLayout layout = build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRect(rectOf(layout, *scene.find(c.name)), c.want);
  }
}

TEST_F(UiLayoutTest, ChildrenLayOutInTheirParentAndFollowItsScale) {
  GameObject& panel = element(canvas, "panel", anchored({0.5f, 0.5f}, {400, 200}));
  GameObject& fill = element(panel, "fill", stretched({10, 10}));
  // The panel's right edge is 440 + 400 = 840; pivot x 1 takes off the full width of 50, giving x
  // = 790.
  GameObject& corner = element(panel, "corner", anchored({1, 0}, {50, 50}, {1, 0}));
  GameObject& plain = scene.createObject("plain", &panel);  // no layout: the parent's rectangle
  const UiLayout layout = build();
  expectRect(rectOf(layout, fill), {450, 270, 380, 180});
  expectRect(rectOf(layout, corner), {790, 260, 50, 50});
  expectRect(rectOf(layout, plain), {440, 260, 400, 200});

  // Scaled 2x about its centre: the panel and what is anchored in it grow with it.
  panel.transform().localScale = glm::vec3(2.0f);
  const UiLayout scaled = build();
  expectRect(rectOf(scaled, panel), {240, 160, 800, 400});
  // Doubled in size, the corner still touches the panel's right edge: 240 + 800 - 100 = 940.
  expectRect(rectOf(scaled, corner), {940, 160, 100, 100});
  EXPECT_NEAR(scaled.nodes()[static_cast<size_t>(scaled.indexOf(&corner))].scale.y, 2.0f, 1e-6f);
}

TEST_F(UiLayoutTest, CanvasesDrawBySortOrderAndSkipInactiveObjects) {
  GameObject& top = scene.createObject("top");
  top.addComponent<Canvas>().sortOrder = 5;
  GameObject& under = scene.createObject("under");
  under.addComponent<Canvas>().sortOrder = -1;
  GameObject& hidden = element(canvas, "hidden", stretched());
  // This child stays active itself, so only its inactive parent can keep it out of the layout.
  element(hidden, "hiddenChild", stretched());
  hidden.setActiveSilently(false);
  // A canvas inside a plain object still counts.
  GameObject& holder = scene.createObject("holder");
  GameObject& nested = scene.createObject("nested", &holder);
  nested.addComponent<Canvas>();

  const UiLayout layout = build();
  // Fatal on a mismatch, because the lines below index four entries. canvas and nested share the
  // default sortOrder, so between -1 and 5 they are expected in order of creation.
  ASSERT_EQ(layout.canvases().size(), 4u);
  EXPECT_EQ(&layout.canvases()[0]->gameObject(), &under);
  EXPECT_EQ(&layout.canvases()[1]->gameObject(), &canvas);
  EXPECT_EQ(&layout.canvases()[2]->gameObject(), &nested);
  EXPECT_EQ(&layout.canvases()[3]->gameObject(), &top);
  EXPECT_EQ(layout.indexOf(&hidden), -1);
  EXPECT_EQ(layout.indexOf(scene.find("hiddenChild")), -1);
}

TEST_F(UiLayoutTest, PointerReachesTheTopmostButtonUnlessAPanelCoversIt) {
  // a spans x 220 to 420 and b x 860 to 1060, both y 310 to 410; the first two points tried below
  // are their centres.
  GameObject& a = element(canvas, "a", anchored({0.25f, 0.5f}, {200, 100}));
  Button& buttonA = a.addComponent<Button>();
  GameObject& label = element(a, "label", stretched());
  label.addComponent<Text>().text = "A";
  GameObject& b = element(canvas, "b", anchored({0.75f, 0.5f}, {200, 100}));
  Button& buttonB = b.addComponent<Button>();
  // A panel over b only; a faint full-screen fade over everything lets the pointer through.
  GameObject& panel = element(canvas, "panel", anchored({0.75f, 0.5f}, {300, 300}));
  panel.addComponent<UIImage>().color = {0, 0, 0, 0.8f};
  GameObject& fade = element(canvas, "fade", stretched());
  auto& fadeImage = fade.addComponent<UIImage>();
  fadeImage.fullScreen = true;
  fadeImage.color = {0, 0, 0, 1};

  const UiLayout layout = build();
  EXPECT_EQ(layout.buttonAt({320, 360}), &buttonA) << "the label belongs to its button";
  EXPECT_EQ(layout.buttonAt({960, 360}), nullptr) << "covered by the panel";
  EXPECT_EQ(layout.buttonAt({10, 10}), nullptr);
  EXPECT_TRUE(layout.reachable(buttonA));
  EXPECT_FALSE(layout.reachable(buttonB));
}

}  // namespace
}  // namespace tc
