// Writes the seed corpora of the fuzz targets into OUT/<target>/ from the game's own code and
// content: settings files saved by the store, a queue file written by the analytics journal,
// replays written by the replay encoder,
// small images in every format the image library writes, the shipped config and levels, and the shipped
// scenes (large ones split into documents of a few root objects each, so that every seed fits
// the fuzzer's input size).
//   make_seeds CONTENT_DIR OUT_DIR MAX_SEED_BYTES
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/state/ReplayFile.h"
#include "platform/sdk/AnalyticsJournal.h"
#include "platform/store/SettingsFormat.h"
#include "platform/store/SettingsStore.h"
#include "platform/wire/AnalyticsWire.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Creates the folders above the path first, so a caller can name a target's subfolder before it
// exists. A file already there is replaced.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Binary mode keeps every byte as stored, which matters for seeds that carry NULs or line endings.
// A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Lets the real store write a file in a work folder, reads it back, then wraps the same bytes once
// for each mode of the target.
void settingsSeeds(const fs::path& out) {
  const fs::path dir = out / "work-settings";
  // Leftovers of an interrupted run would otherwise be there when the store opens this folder.
  fs::remove_all(dir);
  {
    // The inner block ends the store's life before its file is read and its folder deleted.
    tc::SettingsStore store(dir);
    store.setInt("UnlockedLevels", 7);
    store.setInt("Level3Stars", -2);
    store.setInt("key with spaces=and%", 2147483647);
    // The length is given because a plain literal would end at the NUL: 3 + 1 + 4 = 8 characters.
    // The value is the lowest int, written as a subtraction because 2147483648 does not fit an
    // int.
    store.setInt(std::string("nul\0byte", 8), -2147483647 - 1);
    store.save();
  }
  const std::string file = slurp(dir / "settings.dat");
  // The header runs up to the first newline; the body is everything after it.
  const std::string body = file.substr(file.find('\n') + 1);
  fs::remove_all(dir);
  // The target's first byte picks the mode: 0 decode, 1 body behind a computed header, 2 load.
  put(out / "settings" / "file", std::string(1, '\0') + file);
  put(out / "settings" / "body", std::string(1, '\1') + body);
  put(out / "settings" / "load", std::string(1, '\2') + file);
  put(out / "settings" / "empty", std::string(1, '\0') + tc::SettingsFormat::encode({}));
}

void journalSeeds(const fs::path& out) {
  const fs::path file = out / "work-journal" / "queue.jsonl";
  fs::remove_all(file.parent_path());
  {
    // As with the settings store, the journal goes out of scope before its file is read back.
    tc::sdk::AnalyticsJournal j(file);
    j.open();
    j.append(
        {{"s1-1", R"({"id":"s1-1","category":"design","event_id":"menu:play","session_id":"s1"})"},
         {"s1-2", R"({"id":"s1-2","category":"progression","event_id":"Start:Level1","session_id":"s1"})"}},
        {});
    // This call fills both lists: a new event, and the id of one appended by the call before.
    j.append({{"s1-3", R"({"id":"s1-3","category":"ads","action":"failed_show","session_id":"s1"})"}},
             {"s1-1"});
  }
  const std::string bytes = slurp(file);
  fs::remove_all(file.parent_path());
  put(out / "journal" / "queue", bytes);
  // A last record cut off inside a key, with no closing quote, brace or newline, as an interrupted
  // write would leave it.
  put(out / "journal" / "torn", bytes + R"({"id":"s1-4","categ)");
}

/// Upload bodies as the game's encoder writes them, one of each category.
void wireSeeds(const fs::path& out) {
  namespace wire = tc::sdk::wire;
  std::vector<std::string> events;
  // One event object is reused, so a field stays set until it is overwritten: the session_end
  // event still holds the score, placement and eventId given earlier. Reordering these blocks
  // changes what the later events carry.
  wire::Event e;
  e.id = "s1-1";
  e.sessionId = "s1";
  e.clientTs = 1766620800;
  e.category = "design";
  e.eventId = "LevelComplete:levelNumber:3";
  events.push_back(wire::encodeEvent(e));
  e.id = "s1-2";
  e.category = "progression";
  e.status = "fail";
  e.progression1 = "GamePlay";
  e.progression2 = "Level";
  e.score = 3;
  events.push_back(wire::encodeEvent(e));
  e.id = "s1-3";
  e.category = "ad";
  e.action = "reward_received";
  e.adType = "rewarded_video";
  e.adSdkName = "GamePlay";
  e.placement = "5";
  events.push_back(wire::encodeEvent(e));
  e.id = "s1-4";
  e.category = "session_end";
  e.length = 61;
  events.push_back(wire::encodeEvent(e));
  put(out / "wire" / "batch", wire::encodeBatch({events.begin(), events.end()}));
  put(out / "wire" / "one", wire::encodeBatch({events[0]}));
}

// The image writer may hand over its output in several pieces, so each call appends. The context
// must be the std::string that collects the file.
void writeTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void imageSeeds(const fs::path& out) {
  constexpr int w = 5, h = 3;
  // One buffer of 5 * 3 * 4 = 60 bytes serves every format; those with fewer channels read only
  // its start, 45 bytes for RGB and 15 for grey.
  std::vector<unsigned char> rgba(w * h * 4);
  // The cast wraps the product modulo 256, so byte 7 is 259 - 256 = 3.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 37);
  struct Kind {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; w and h are
    // compile-time constants.
    int (*write)(std::string&, const std::vector<unsigned char>&);
  };
  const Kind kinds[] = {
      {"rgba.png",
       [](std::string& s, auto& p) { return stbi_write_png_to_func(writeTo, &s, w, h, 4, p.data(), w * 4); }},
      {"grey.png",
       [](std::string& s, auto& p) { return stbi_write_png_to_func(writeTo, &s, w, h, 1, p.data(), w); }},
      {"rgb.bmp",
       [](std::string& s, auto& p) { return stbi_write_bmp_to_func(writeTo, &s, w, h, 3, p.data()); }},
      {"rgb.jpg",
       [](std::string& s, auto& p) { return stbi_write_jpg_to_func(writeTo, &s, w, h, 3, p.data(), 80); }},
  };
  for (const auto& k : kinds) {
    std::string bytes;
    if (!k.write(bytes, rgba)) std::abort();
    put(out / "image" / k.name, bytes);
  }
  // A 2x2 GIF, written by hand (the writer has none).
  const unsigned char gif[] = {'G', 'I',  'F', '8', '9', 'a', 2,    0,    2,    0,    0x80, 0,
                               0,   0xff, 0,   0,   0,   0,   0xff, 0x2c, 0,    0,    0,    0,
                               2,   0,    2,   0,   0,   2,   3,    0x84, 0x1d, 0x05, 0,    0x3b};
  // The size is passed because the array contains zero bytes, which would end a C string early.
  put(out / "image" / "tiny.gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif));
}

void sceneSeeds(const fs::path& content, const fs::path& out, std::size_t maxBytes) {
  // Counts pieces across all scenes and does not restart for each one, so a split scene's numbers
  // need not begin at 1.
  int n = 0;
  for (const auto& e : fs::directory_iterator(content / "scenes")) {
    if (e.path().extension() != ".json" || e.path().filename() == "list.json") continue;
    const std::string bytes = slurp(e.path());
    const std::string stem = e.path().stem().string();
    if (bytes.size() <= maxBytes) {
      put(out / "scene" / (stem + ".json"), bytes);
      continue;
    }
    const json doc = json::parse(bytes);
    json piece = json::object();
    // Every piece repeats the materials, and they count towards its size.
    if (doc.contains("materials")) piece["materials"] = doc["materials"];
    piece["objects"] = json::array();
    // Writes the piece gathered so far and empties its object list, keeping the materials. With no
    // objects it does nothing, so the final call cannot add an empty seed.
    auto flush = [&] {
      if (piece["objects"].empty()) return;
      put(out / "scene" / (stem + "-" + std::to_string(++n) + ".json"), piece.dump());
      piece["objects"] = json::array();
    };
    // Objects too large on their own give their children as roots instead.
    const json roots = doc.value("objects", json::array());
    std::vector<json> todo(roots.begin(), roots.end());
    // Runs by index because the list grows during the loop: children added at the end get their
    // turn later and may be split again.
    for (std::size_t i = 0; i < todo.size(); ++i) {
      // A copy, since adding to the list can move its elements and leave a reference dangling.
      const json o = todo[i];
      if (o.dump().size() > maxBytes) {
        if (o.is_object() && o.contains("children"))
          for (const auto& c : o["children"]) todo.push_back(c);
        // The large object itself goes into no seed; only its children carry on, if it has any.
        continue;
      }
      // Added first and measured after, so the size includes the wrapping and materials. With a
      // limit of 4000 and three objects of 1500 bytes, the third goes over: it is taken out, the
      // first two are written, and it starts the next piece.
      piece["objects"].push_back(o);
      if (piece.dump().size() > maxBytes) {
        piece["objects"].erase(piece["objects"].size() - 1);
        flush();
        piece["objects"].push_back(o);
      }
    }
    flush();
  }
}

void levelSeeds(const fs::path& content, const fs::path& out) {
  for (const auto& e : fs::directory_iterator(content / "levels"))
    if (e.path().extension() == ".json") put(out / "level" / e.path().filename(), slurp(e.path()));
}

void textSeeds(const fs::path& content, const fs::path& out) {
  put(out / "config" / "default.json", slurp(content / "config" / "default.json"));
  put(out / "config" / "override.json",
      R"({"ads": {"testAds": false, "units": {"banner1": "x"}}, "adnet1": {"fill": 0.5, "reward": "skipped"},)"
      R"( "promotion": [{"name": "A", "textUrl": "http://127.0.0.1:9/t"}, {"imageUrl": ""}]})");
  put(out / "scenario" / "drive", "at 0.5 drive 1 0\nat 2 drive -1 0.5   # comment\nat 3 autopilot on\n");
  put(out / "scenario" / "menus",
      "at 3.5 key back\nat 4 press playButton\nat 5 call LevelManager.selectLevel 3\n"
      "at 6 adnet 1 fill=0.5 load_s=2\nat 7 warp tag:cp\nat 9 quit\n");
  // Packs the words into one string with a NUL after each, the last included: "--level" and "7"
  // become 8 + 2 = 10 bytes.
  const auto argv = [](std::initializer_list<const char*> words) {
    std::string s;
    for (const char* w : words) s += std::string(w) + '\0';
    return s;
  };
  put(out / "cmdline" / "level",
      argv({"--headless", "--level", "7", "--rider", "2", "--seconds", "150", "--dt", "0.02"}));
  put(out / "cmdline" / "autoplay", argv({"--headless", "--autoplay", "--campaigns", "3", "--seed", "42"}));
  put(out / "cmdline" / "shot",
      argv({"--scene", "MainMenu", "--screenshot", "1.5:menu.png", "--trace", "-"}));
  // The first byte is a number from 0 to 23 and the rest is text. 4294967297 is 2^32 + 1, which
  // would turn into a harmless-looking 1 if cut to 32 bits.
  for (int key = 0; key < 24; ++key)
    put(out / "config_range" / ("key" + std::to_string(key)),
        std::string(1, static_cast<char>(key)) + "4294967297");
  put(out / "promo" / "link", "https://store.example.com/details?id=city.throttle.rally\n");
  put(out / "promo" / "status", "true");
  put(out / "promo" / "html", "<html><body>Not Found</body></html>\r\n");
}

/// Replays written by the game's own encoder: a short ride with presses and recorded actions.
void replaySeeds(const fs::path& out) {
  tc::ReplayRun run;
  run.level = 8;
  run.mode = tc::ReplayRun::Mode::TimeTrial;
  run.result = tc::ReplayRun::Result::Complete;
  run.resultStep = 120;
  run.frames = 200;
  // Every third throttle value is -20 and the others are 127, the int8_t maximum. Steering stays
  // within -25 to 24: step 0 gives -25, step 7 gives 49 - 25 = 24.
  for (int i = 0; i < 150; ++i) {
    run.throttle.push_back(static_cast<int8_t>(i % 3 ? 127 : -20));
    run.steer.push_back(static_cast<int8_t>((i * 7) % 50 - 25));
  }
  run.splits = {40, 80};
  run.presses = {{10, 0, "pauseButton"},
                 {12, 0, ""},
                 {20, 3, "@call GamePlayManager.setTutorial"},
                 {30, 0, "@warp finish"},
                 {40, 0, "confirmYesButton"}};
  // As the replay target takes them: the file without its checksum, then an even byte (seal it).
  auto unsealed = [](std::vector<uint8_t> b) { return std::string(b.begin(), b.end() - 4) + '\0'; };
  const auto bytes = run.encode();
  put(out / "replay" / "ride", unsealed(bytes));
  // The whole file with its checksum kept, followed by an odd byte in place of the even one.
  put(out / "replay" / "sealed", std::string(bytes.begin(), bytes.end()) + '\1');
  // The same run is encoded again with no presses and five steps of zero controls; level, mode,
  // result and splits carry over.
  run.presses.clear();
  run.throttle.assign(5, 0);
  run.steer.assign(5, 0);
  const auto still = run.encode();
  put(out / "replay" / "still", unsealed(still));
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name counts as the first argument, so three real ones make four.
  if (argc != 4) {
    std::cerr << "usage: make_seeds CONTENT_DIR OUT_DIR MAX_SEED_BYTES\n";
    return 2;
  }
  const fs::path content = argv[1], out = argv[2];
  settingsSeeds(out);
  journalSeeds(out);
  replaySeeds(out);
  wireSeeds(out);
  imageSeeds(out);
  // The limit is read as decimal; text that is not a number gives 0, which no object fits. A
  // missing scenes or levels folder throws and ends the run, after the seeds that need no content
  // have been written.
  sceneSeeds(content, out, std::strtoul(argv[3], nullptr, 10));
  levelSeeds(content, out);
  textSeeds(content, out);
  return 0;
}
