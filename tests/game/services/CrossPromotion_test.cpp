// Cross-promotion in the running game against a web server on 127.0.0.1: the shipped promotion
// panels, the manager's downloads, the boxes' own downloads, link opening and every fault.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/services/LoadCp.h"
#include "game/services/ServicesFixture.h"
#include "game/services/cpManager.h"
#include "platform/app/UrlOpener.h"
#include "platform/core/GameObject.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Image.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "support/LoopbackServer.h"

namespace tc::test {
namespace {

using nlohmann::json;

/// A small PNG, `w` x `h`, as served.
std::string pngBytes(int w, int h, const std::string& scratch) {
  // Three bytes per pixel, so 8 x 4 takes 96 bytes. The writer works on a path, hence the detour
  // through a scratch file, which the next call overwrites.
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3), 200);
  const std::string path = scratch + "/promo.png";
  EXPECT_TRUE(writePngRGB(path, w, h, rgb.data()));
  // Binary mode keeps the bytes as written on platforms that translate line ends.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// The PNG with its header claiming `side` x `side` pixels.
std::string claimSize(std::string png, uint32_t side) {
  // In a PNG the 8-byte signature and the first chunk's length and type fill bytes 0 to 15, so the
  // width sits at 16 to 19 and the height at 20 to 23, highest byte first. A side of 40000 is
  // written as 00 00 9C 40. The string must be at least 24 bytes long.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xff);
    png[20 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xff);
  }
  return png;
}

/// What a promotion box shows.
struct BoxView {
  // These point into the running scene, so a view must not be used after TearDown.
  UIImage* image = nullptr;
  Button* button = nullptr;
  GameObject* decoration = nullptr;
  LoadCp* box = nullptr;
  // Not the opposite of hidden(): a box with some parts on and others off is neither. Tests for a
  // hidden box therefore check hidden() itself, not just that shown() is false.
  bool shown() const {
    return image->enabled() && image->picture && button->interactable && decoration->activeSelf();
  }
  bool hidden() const { return !image->enabled() && !button->interactable && !decoration->activeSelf(); }
};

// Runs the shipped panels against a loopback server. A test first sets up routes, then calls
// start() with promotion entries, lets the downloads finish with settle(), and reads the result
// through view() and the trace. Several tests start more than one game, calling TearDown and
// clearTrace between them so that each pass counts its own trace lines.
class CrossPromotionTest : public ServicesFixture {
 protected:
  // "true" is the Unix command that succeeds without doing anything, so opening a link is traced
  // as successful and no browser starts.
  void SetUp() override { UrlOpener::setLauncher("true"); }
  // The game goes down first, so the launcher setting stays in force while it still runs. A test
  // that calls this and then starts another game which opens links has to set the launcher again.
  void TearDown() override {
    ServicesFixture::TearDown();
    UrlOpener::setLauncher("");
  }

  json entry(const std::string& text, const std::string& image, const std::string& status = "/status") {
    return {{"name", "Promo"},
            {"textUrl", server.url(text)},
            {"statusUrl", server.url(status)},
            {"imageUrl", server.url(image)}};
  }
  /// Starts with the big panel shown and the small one (same entry) hidden.
  void start(const json& promotion, const json& extra = json::object()) {
    // The promotion list is written last, so it replaces any "promotion" key in the extra
    // settings.
    json config = extra;
    config["promotion"] = promotion;
    const json panels = json::array(
        {{{"prefab", "promo_big"}, {"id", "bigLocalAd"}, {"name", "bigLocalAd"}, {"active", true}},
         {{"prefab", "promo_small"}, {"id", "smallLocalAd"}, {"name", "smallLocalAd"}}});
    launchServices(
        json::array({{{"name", "canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", panels}}}),
        config);
  }
  BoxView view(const std::string& panel) {
    // Follows the prefab's child order: panel, box, image, decoration. Reordering children in
    // either prefab breaks this lookup.
    GameObject* box = object(panel)->child(0);
    GameObject* image = box->child(0);
    return {image->getComponent<UIImage>(), image->getComponent<Button>(), image->child(0),
            box->getComponent<LoadCp>()};
  }
  HttpClient& http() { return *engine().service<HttpClient>(); }
  /// Runs frames until `done` holds, counting them; the wall-clock deadline only guards a hang.
  int framesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int frames = 0;
    // The condition is tested first, so the result is 0 when it already holds. It is evaluated
    // once more after the loop, so it must be one that stays true.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      frame();
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done()) << "timed out";
    return frames;
  }
  void settle() {
    // Without this first run inFlight() could be 0 merely because no download had begun. The run
    // after the wait gives the boxes frames in which to act on the answers.
    runFor(0.05);
    framesUntil([&] { return http().inFlight() == 0; });
    runFor(0.05);
  }

  LoopbackServer server;
  TempDir scratch;
};

TEST_F(CrossPromotionTest, BoxShowsTheFetchedImageAndOpensTheFetchedLink) {
  server.serve("/img", 200, pngBytes(8, 4, scratch.path()), "image/png");
  // The served link ends in a line break, and the opened address expected below does not:
  // surrounding white space must not reach the opener.
  server.serve("/link", 200, "https://promo.example.org/app?id=7\n");
  server.serve("/status", 200, "show");
  start(json::array({entry("/link", "/img")}));
  settle();
  BoxView big = view("bigLocalAd");
  ASSERT_TRUE(big.shown());
  // Unequal sides would reveal a swapped width and height.
  EXPECT_EQ(big.image->picture->width, 8);
  EXPECT_EQ(big.image->picture->height, 4);
  EXPECT_EQ(cpManager::instance->_links[0].shouldShow, "show");
  EXPECT_TRUE(logged("show"));
  big.button->press();
  EXPECT_TRUE(logged("link is https://promo.example.org/app?id=7"));
  auto urls = lines("url");
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0]["url"], "https://promo.example.org/app?id=7");
  EXPECT_EQ(urls[0]["opened"], true);
}

TEST_F(CrossPromotionTest, UnsafeOrMalformedLinksAreRefused) {
  // A local file, a script scheme, a missing colon, a space in the host and a control character.
  // The escape \x01 ends before the x because x is not a hexadecimal digit.
  for (const char* body : {"file:///etc/passwd", "javascript:alert(1)", "http//no-scheme",
                           "https://exa mple.org/", "https://promo.example.org/\x01x"}) {
    SCOPED_TRACE(body);
    server.serve("/img", 200, pngBytes(2, 2, scratch.path()), "image/png");
    server.serve("/link", 200, body);
    start(json::array({entry("/link", "/img")}));
    settle();
    view("bigLocalAd").button->press();
    auto urls = lines("url");
    // A refused link still leaves one trace line, with the text unchanged and opened set to false,
    // so a refusal can be told from a press that did nothing.
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]["url"], body);
    EXPECT_EQ(urls[0]["opened"], false);
    TearDown();
    clearTrace();
  }
}

TEST_F(CrossPromotionTest, NetworkFaultsLeaveTheBoxHiddenWithoutStallingFrames) {
  const std::string png = pngBytes(4, 4, scratch.path());
  server.serve("/ok", 200, png, "image/png");
  server.serve("/missing", 404, "not here", "text/html");
  // The signature is right but no image follows, so looking at the first bytes is not enough to
  // accept it.
  server.serve("/broken", 200, "\x89PNG\r\n\x1a\nthis is no picture", "image/png");
  // A few bytes that claim 40000 x 40000, or 1.6 billion pixels: the picture has to be refused
  // although the download itself is small.
  server.serve("/gigantic", 200, claimSize(png, 40000), "image/png");
  // Sends no answer and holds the connection, so the client's own time limit has to end the
  // request.
  server.route("/slow", [](LoopbackServer::Connection& c) { c.waitForClose(std::chrono::seconds(20)); });
  server.route("/endless", [](LoopbackServer::Connection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000000\r\n\r\n");
    const std::string chunk(64 * 1024, '\0');
    // Up to 2000 chunks of 65536 bytes, about 131 million, is more than the promised 100 million.
    // The loop ends early once a send fails because the client has gone.
    for (int i = 0; i < 2000 && c.send(chunk); ++i) {
    }
  });
  LoopbackServer down;
  const std::string downUrl = down.url("/img");
  // The address was taken while the server ran; stopping it leaves a well-formed URL that nobody
  // answers.
  down.stop();
  for (const std::string image : {"down", "/missing", "/broken", "/gigantic", "/slow", "/endless"}) {
    SCOPED_TRACE(image);
    json e = entry("/link", image == "down" ? "/ok" : image);
    // "down" is a marker and not a path, so the entry is built with "/ok" and its image address
    // replaced here.
    if (image == "down") e["imageUrl"] = downUrl;
    // 1500 ms is far below the 20 seconds for which "/slow" holds on, so the client gives up
    // first.
    start(json::array({e}), {{"web", {{"totalTimeoutMs", 1500}}}});
    BoxView big = view("bigLocalAd");
    frame();  // the downloads start with the scene
    // Read after the first frame, so that it counts from the same point as framesUntil.
    const int64_t before = engine().frame();
    const int frames = framesUntil([&] { return http().inFlight() == 0; });
    EXPECT_EQ(engine().frame() - before, frames);  // every frame came back with the request in flight
    // More than five frames during one unanswered request shows that the game did not block on it.
    if (image == "/slow") {
      EXPECT_GT(frames, 5);
    }
    runFor(0.1);
    EXPECT_TRUE(big.hidden());
    // The manager must hold no picture either, or a box opened later would show it.
    EXPECT_EQ(cpManager::instance->_links[0].CpTexture, nullptr);
    TearDown();
    clearTrace();
  }
}

TEST_F(CrossPromotionTest, BoxesWithOneIdShareTheEntry) {
  server.serve("/img", 200, pngBytes(3, 3, scratch.path()), "image/png");
  server.serve("/link", 200, "https://promo.example.org/shared");
  start(json::array({entry("/link", "/img")}));
  settle();
  ASSERT_TRUE(view("bigLocalAd").shown());
  // Taken once the first panel is complete, so any later increase would come from the second one.
  const int connections = server.connections();
  object("smallLocalAd")->setActive(true);
  frame();
  BoxView small = view("smallLocalAd");
  EXPECT_TRUE(small.shown());  // the entry's image, at its first frame
  // Compares the picture handles, so an equal but separately decoded copy would fail.
  EXPECT_EQ(small.image->picture, cpManager::instance->_links[0].CpTexture);
  runFor(0.5);
  EXPECT_EQ(server.connections(), connections);  // nothing fetched again
  small.button->press();
  EXPECT_EQ(lines("url", "url", "https://promo.example.org/shared").size(), 1u);
}

// The manager and the box ask for the picture at the same time: one download, one decoded copy
// shared by both. A long answer shows in the log as its first bytes and its length.
TEST_F(CrossPromotionTest, ThePictureIsFetchedOnceAndLongAnswersAreLoggedShort) {
  const std::string png = pngBytes(3, 3, scratch.path());
  // Atomic because the server may run the handler on a different thread from the one that reads
  // the count.
  std::atomic<int> pictureRequests{0};
  server.route("/img", [&](LoopbackServer::Connection& c) {
    ++pictureRequests;
    c.send(LoopbackServer::response(200, png, "image/png"));
  });
  server.serve("/link", 200, "https://promo.example.org/shared");
  // 4 + 100000 = 100004 bytes. The log line expected below keeps the first 120, which are "show"
  // and 116 x's, and then gives the full length.
  server.serve("/status", 200, "show" + std::string(100000, 'x'));
  start(json::array({entry("/link", "/img")}));
  settle();
  ASSERT_TRUE(view("bigLocalAd").shown());
  EXPECT_EQ(pictureRequests, 1);
  EXPECT_EQ(view("bigLocalAd").image->picture, cpManager::instance->_links[0].CpTexture);
  EXPECT_TRUE(logged("show" + std::string(116, 'x') + "... (100004 bytes)"));
  for (const auto& l : lines("log")) EXPECT_LT(l["text"].get<std::string>().size(), 300u);
}

TEST_F(CrossPromotionTest, EmptyListHidesEveryBoxAndFetchesNothing) {
  start(json::array());
  object("smallLocalAd")->setActive(true);
  runFor(1.0);
  EXPECT_TRUE(view("bigLocalAd").hidden());
  EXPECT_TRUE(view("smallLocalAd").hidden());
  // Zero connections covers the link, status and picture requests of both boxes together.
  EXPECT_EQ(server.connections(), 0);
  // Calls the method directly because the button of a hidden box does not take clicks. The empty
  // link is logged but not passed to the opener.
  view("bigLocalAd").box->OpenLink();
  EXPECT_TRUE(logged("link is "));
  EXPECT_TRUE(lines("url").empty());
}

TEST_F(CrossPromotionTest, OpenLinkBeforeTheLinkArrivedOpensNothing) {
  server.route("/slowlink", [](LoopbackServer::Connection& c) { c.waitForClose(std::chrono::seconds(20)); });
  // With a limit of 60 seconds and a server that holds on for 20, the link request is still open
  // when OpenLink is called after half a second.
  start(json::array({entry("/slowlink", "/img")}), {{"web", {{"totalTimeoutMs", 60000}}}});
  runFor(0.5);
  view("bigLocalAd").box->OpenLink();
  EXPECT_TRUE(logged("link is "));
  EXPECT_TRUE(lines("url").empty());
}

TEST_F(CrossPromotionTest, ErrorAnswersAreNoContent) {
  // An error page is not a link, a show status or a picture: a click must open nothing, and a box
  // whose image was refused stays hidden. Both the manager's and the box's own fetches count.
  server.serve("/img", 200, pngBytes(2, 2, scratch.path()), "image/png");
  server.serve("/badimg", 404, "<html>not found</html>", "text/html");
  // The body is a well-formed link, so only the status code gives a reason to refuse it.
  server.serve("/link", 500, "https://error.example.org/oops");
  server.serve("/status", 503, "later");
  // The first entry has a good picture and the second a refused one, so a single run shows both
  // outcomes.
  start(json::array({entry("/link", "/img"), entry("/link", "/badimg")}));
  settle();
  EXPECT_EQ(cpManager::instance->_links[0].shouldShow, "");
  EXPECT_EQ(cpManager::instance->_links[0].Link, "");
  EXPECT_EQ(cpManager::instance->_links[1].CpTexture, nullptr);
  BoxView big = view("bigLocalAd");
  ASSERT_TRUE(big.shown());  // its picture came with a 200
  big.box->OpenLink();
  EXPECT_TRUE(lines("url").empty());
  // Not even the log may contain the address from the error page, so it was not taken as the link
  // and then merely left unopened.
  EXPECT_FALSE(logged("https://error.example.org/oops"));
}

TEST_F(CrossPromotionTest, APanelWithoutItsPictureShowsNothingAndTakesNoClick) {
  start(json::array());
  object("smallLocalAd")->setActive(true);
  runFor(0.5);
  UiLayout layout;
  Scene* scenes[1] = {engine().activeScene()};
  // Builds the layout straight from the active scene, so the checks see the nodes that drawing and
  // clicking would work with.
  layout.build(scenes);
  for (const char* panel : {"bigLocalAd", "smallLocalAd"}) {
    const GameObject* root = object(panel);
    ASSERT_TRUE(root->activeInHierarchy()) << panel;
    // Without this check a panel missing from the layout would pass, as the loop below would find
    // no nodes to test.
    ASSERT_GE(layout.indexOf(root), 0) << panel << " is not laid out";
    for (const UiNode& n : layout.nodes()) {
      bool inside = false;
      // Climbs from the node's object through its parents until it meets the panel or runs out, so
      // the panel itself counts as inside. Nodes of other panels are skipped.
      for (const GameObject* o = n.object; o && !inside; o = o->parent()) inside = o == root;
      if (!inside) continue;
      EXPECT_FALSE(n.button) << panel << ": " << n.object->name() << " would be drawn or clicked";
      // An enabled image is accepted if it is fully transparent, since it draws nothing.
      EXPECT_FALSE(n.image && n.image->enabled() && n.image->color.a > 0.0f)
          << panel << ": " << n.object->name() << " draws a backdrop with nothing on it";
      EXPECT_FALSE(n.text && n.text->enabled()) << panel << ": " << n.object->name() << " shows text";
    }
  }
}

TEST_F(CrossPromotionTest, PanelsCloseAndTheirHintHidesAfterItsTimeUnlessPaused) {
  start(json::array());
  // What a displayed picture switches on: the tag, the hint and the close control.
  GameObject* shown = object("bigLocalAd")->child(0)->child(0)->child(0);
  shown->setActive(true);
  GameObject* hint = shown->child(1);
  ASSERT_TRUE(hint->activeSelf());
  runFor(1.0);
  EXPECT_FALSE(hint->activeSelf());
  // With a time scale of 0 the two seconds that follow add nothing to the hint's timer.
  Time::setTimeScale(0);
  hint->setActive(true);
  runFor(2.0);
  EXPECT_TRUE(hint->activeSelf());  // paused time does not count
  Time::setTimeScale(1);
  // Activating the hint again started a new count: after 0.9 seconds it is still there, and the
  // last 0.1 completes the one second after which it hides.
  runFor(0.9);
  EXPECT_TRUE(hint->activeSelf());
  runFor(0.1);
  EXPECT_FALSE(hint->activeSelf());
  // Child 2 is the close control. It switches off the whole panel, not just the decoration it
  // belongs to.
  shown->child(2)->getComponent<Button>()->press();
  EXPECT_FALSE(object("bigLocalAd")->activeSelf());
}

// The shipped creative (a picture in content/, its words and link) and what can go wrong with it
// or with a served one: a box shows only a picture that decoded, says in the log why it shows
// nothing, and a dead server leaves a shipped creative in place.
TEST_F(CrossPromotionTest, ShippedCreativeShowsAtOnceAndEveryFaultLeavesTheBoxHiddenWithALogLine) {
  const std::string dead = "http://127.0.0.1:9/img";  // nothing listens on the discard port
  struct Case {
    const char* name;
    json entry;
    bool shown;
    const char* logLine;  ///< a log line that must be there (prefix)
  };
  const json shipped = {{"name", "Rally"},
                        {"image", "promo/rally.png"},
                        {"text", "RALLY"},
                        {"link", "https://throttle-city.example.org/rally"}};
  // Has both a shipped picture and a dead address, so the failed download must be logged without
  // taking the shipped picture away.
  json shippedAndDead = shipped;
  shippedAndDead["imageUrl"] = dead;
  // Each case runs in a game of its own. The two path cases leave the content folder in different
  // ways, by a relative step upwards and by an absolute path, and expect the same message.
  const Case cases[] = {
      {"shipped", shipped, true, nullptr},
      {"shipped, server dead", shippedAndDead, true,
       "promotion download from http://127.0.0.1:9/img brought nothing"},
      {"missing file",
       {{"name", "Gone"}, {"image", "promo/missing.png"}},
       false,
       "promotion 'Gone': picture promo/missing.png not shown: "},
      {"not a picture",
       {{"name", "Text"}, {"image", "config/default.json"}},
       false,
       "promotion 'Text': picture config/default.json not shown: "},
      {"outside the content folder",
       {{"name", "Out"}, {"image", "../CMakeLists.txt"}},
       false,
       "promotion 'Out': picture ../CMakeLists.txt not shown: not a file inside the content folder"},
      {"absolute path",
       {{"name", "Abs"}, {"image", "/etc/hostname"}},
       false,
       "promotion 'Abs': picture /etc/hostname not shown: not a file inside the content folder"},
      {"served only, server dead",
       {{"name", "Dead"}, {"imageUrl", dead}},
       false,
       "promotion download from http://127.0.0.1:9/img brought nothing: network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(json::array({c.entry}));
    settle();
    BoxView big = view("bigLocalAd");
    EXPECT_EQ(big.shown(), c.shown);
    // A false shown() could also mean a half-switched box, so the hidden state is checked
    // separately.
    if (!c.shown) {
      EXPECT_TRUE(big.hidden());
    }
    if (c.logLine) {
      bool found = false;
      // Compares just the start of the line, because some messages go on with a reason that the
      // table does not spell out.
      for (const auto& l : lines("log")) found = found || l.value("text", "").rfind(c.logLine, 0) == 0;
      EXPECT_TRUE(found) << "no log line starting " << c.logLine;
    }
    if (c.shown) {
      // The width of the shipped picture, which shows that the box displays that file.
      EXPECT_EQ(big.image->picture->width, 720);
      auto* caption =
          object("bigLocalAd")->child(0)->child(0)->child(0)->child(3)->child(0)->getComponent<Text>();
      ASSERT_NE(caption, nullptr);
      EXPECT_EQ(caption->text, "RALLY");
      big.button->press();
      auto urls = lines("url");
      ASSERT_EQ(urls.size(), 1u);
      EXPECT_EQ(urls[0]["url"], "https://throttle-city.example.org/rally");
    } else {
      // Pressing through the component skips hit testing, so this also covers a press that reaches
      // the button of a hidden box.
      big.button->press();
      EXPECT_TRUE(lines("url").empty());
    }
    TearDown();
    clearTrace();
    // TearDown has just cleared the launcher, and SetUp does not run between passes of the loop.
    UrlOpener::setLauncher("true");
  }
}

}  // namespace
}  // namespace tc::test
