/*
 * Checks how user settings pass between UserSettings and the SettingsStore beneath it.
 * Constructing UserSettings reads the stored values and repairs bad ones; later changes are
 * written through to the store and told to the listeners, while overrides stay out of the store.
 * The tests that span two runs save one store, let it go, and open a second on the same directory.
 * Presets, the quality they imply and the control bindings are checked on top of that.
 */
#include "game/state/UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace tc {
namespace {

// One stored value that its setting cannot accept, with the key it is stored under.
struct Damaged {
  const char* key;
  int stored;
  Setting setting;
};

TEST(UserSettings, DamagedValuesFallBackToTheirDefaultWithOneLogLineEach) {
  test::TempDir dir;
  // The values fail for different reasons: 250 and -1 lie outside a volume's range, Escape is a
  // real key but reserved, and Count is not a button at all.
  const Damaged cases[] = {
      {"settings.musicVolume", 250, Setting::MusicVolume},
      {"settings.masterVolume", -1, Setting::MasterVolume},
      {"settings.key.throttle", static_cast<int>(Key::Escape), Setting::KeyThrottle},  // the back key
      {"settings.key.brake", 9999, Setting::KeyBrake},
      {"settings.pad.pause", static_cast<int>(PadButton::Count), Setting::PadPause},
      {"settings.antiAliasing", 3, Setting::AntiAliasing},
      {"settings.windowWidth", 10, Setting::WindowWidth},
      {"settings.renderScale", 49, Setting::RenderScale},  // below the smallest scale, and not auto
  };
  {
    SettingsStore store(dir.path());
    for (const Damaged& c : cases) store.setInt(c.key, c.stored);
    store.setInt("settings.effectsVolume", 40);  // a good one stays
    store.setInt("unlockedLevels", 7);           // progress is not ours
    store.save();
  }
  SettingsStore store(dir.path());
  std::vector<std::string> log;
  UserSettings s(store, [&](const std::string& line) { log.push_back(line); });
  // One line per damaged value and no more, so the good volume and the foreign key are not
  // reported. This must be an assertion, as the rest relies on a complete repair.
  ASSERT_EQ(log.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].key);
    const int def = UserSettings::def(cases[i].setting).def;
    EXPECT_EQ(s.get(cases[i].setting), def);
    EXPECT_EQ(store.getInt(cases[i].key), def) << "the damaged value is replaced in the store";
    // Counts the lines that contain this key, so two lines for one setting and none for another
    // would not pass.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& l) { return l.find(cases[i].key) != std::string::npos; }),
              1);
  }
  EXPECT_EQ(s.get(Setting::EffectsVolume), 40);
  EXPECT_EQ(store.getInt("unlockedLevels"), 7);
}

TEST(UserSettings, ChangesAreStoredNotifiedAndKeptAcrossRunsButOverridesAreNot) {
  test::TempDir dir;
  {
    SettingsStore store(dir.path());
    UserSettings s(store);
    std::vector<Setting> heard;
    // The listener receives which setting changed, not its value.
    s.listeners.push_back([&](Setting c) { heard.push_back(c); });
    s.set(Setting::MusicVolume, 30);
    s.set(Setting::MusicVolume, 30);    // no change, no second notice
    s.set(Setting::EffectsVolume, -5);  // clamped to 0
    s.bind(Action::Throttle, Key::T);
    s.bind(Action::Pause, Key::Escape);  // refused: the back key stays the back key
    s.override(Setting::Fullscreen, 1);
    // Six calls give four notices: the repeated volume and the refused key give none, while an
    // override is announced like any change.
    EXPECT_EQ(heard, (std::vector<Setting>{Setting::MusicVolume, Setting::EffectsVolume, Setting::KeyThrottle,
                                           Setting::Fullscreen}));
    // A refused binding leaves the action on the key it had.
    EXPECT_EQ(s.bindings().key(Action::Pause), Key::P);
    store.save();
  }
  // The first store is gone by now, so these values can only come from what save() wrote.
  SettingsStore store(dir.path());
  UserSettings s(store);
  EXPECT_EQ(s.get(Setting::MusicVolume), 30);
  EXPECT_EQ(s.get(Setting::EffectsVolume), 0);
  EXPECT_EQ(s.bindings().key(Action::Throttle), Key::T);
  EXPECT_EQ(s.get(Setting::Fullscreen), 0) << "a flag's value lasts one run";
}

TEST(UserSettings, PresetsSetTheirDetailsAndChangingADetailMakesTheQualityCustom) {
  test::TempDir dir;
  SettingsStore store(dir.path());
  UserSettings s(store);
  s.setQuality(Quality::Low);
  const QualityPreset low = UserSettings::preset(Quality::Low);
  EXPECT_EQ(s.get(Setting::DrawDistance), low.drawDistance);
  EXPECT_EQ(s.get(Setting::SceneryDensity), low.sceneryDensity);
  // The quality follows from the details: it turns Custom as soon as they match no preset, and the
  // next step shows it returning to Low once they match again.
  s.set(Setting::Fog, 0);
  EXPECT_EQ(s.get(Setting::Quality), static_cast<int>(Quality::Custom));
  s.set(Setting::Fog, 1);  // back to exactly the low preset
  EXPECT_EQ(s.get(Setting::Quality), static_cast<int>(Quality::Low));
  // Setting the quality as a plain value has to apply the preset's details, just as setQuality()
  // does.
  s.set(Setting::Quality, static_cast<int>(Quality::High));
  EXPECT_EQ(s.get(Setting::DrawDistance), UserSettings::preset(Quality::High).drawDistance);
  EXPECT_EQ(s.get(Setting::RenderScale), 100);
  s.set(Setting::RenderScale, kRenderScaleAuto);
  EXPECT_EQ(s.get(Setting::Quality), static_cast<int>(Quality::Custom)) << "the scale is one of the details";
  s.set(Setting::RenderScale, 30);  // neither a scale nor auto: refused, nothing else moves
  // A scale that is refused keeps the old value, unlike the volume of -5 above, which is clamped
  // to 0.
  EXPECT_EQ(s.get(Setting::RenderScale), kRenderScaleAuto);
  s.setQuality(Quality::Low);
  EXPECT_EQ(s.get(Setting::RenderScale), kRenderScaleAuto);
  // A flag's detail shows the quality it makes for the run; the store keeps the preset.
  s.setQuality(Quality::High);
  // High has a scale of 100, so the automatic scale makes the quality read Custom. In the store
  // both must stay as the preset wrote them, or a value meant for one run would last.
  s.override(Setting::RenderScale, kRenderScaleAuto);
  EXPECT_EQ(s.get(Setting::Quality), static_cast<int>(Quality::Custom));
  EXPECT_EQ(store.getInt("settings.quality"), static_cast<int>(Quality::High));
  EXPECT_EQ(store.getInt("settings.renderScale"), 100);
}

TEST(UserSettings, ARenderScaleStoredAtEveryStepLoadsAndStoresWithoutOneFollowTheirPreset) {
  test::TempDir dir;
  // The value is stored before UserSettings is built, because loading happens in its constructor.
  // An empty log shows that nothing was repaired.
  for (int v : {kRenderScaleAuto, 50, 75, 100}) {
    SettingsStore store(dir.path());
    store.setInt("settings.renderScale", v);
    std::vector<std::string> log;
    UserSettings s(store, [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(s.get(Setting::RenderScale), v);
    EXPECT_TRUE(log.empty());
  }
  // Settings kept before the scale existed: the stored preset brings its own scale.
  struct Case {
    int quality, scale;
  };
  // Only the quality is stored. Qualities 0 and 1 bring the automatic scale, 2 and 3 bring 100; a
  // single default for all would break the match with some presets and turn them Custom.
  for (const Case c : {Case{0, kRenderScaleAuto}, Case{1, kRenderScaleAuto}, Case{2, 100}, Case{3, 100}}) {
    test::TempDir fresh;
    SettingsStore store(fresh.path());
    store.setInt("settings.quality", c.quality);
    UserSettings s(store);
    EXPECT_EQ(s.get(Setting::RenderScale), c.scale) << "quality " << c.quality;
    EXPECT_EQ(s.get(Setting::Quality), c.quality);
  }
}

TEST(UserSettings, ConflictsAreShownAndResetToDefaultsClearsThem) {
  test::TempDir dir;
  SettingsStore store(dir.path());
  UserSettings s(store);
  // bind() accepts a key that is already taken; the clash is only reported.
  s.bind(Action::Brake, Key::Up);  // throttle's key
  s.bind(Action::ResetToRoad, PadButton::A);
  // Kept as a percentage: 50 reaches the bindings as 0.5.
  s.set(Setting::DeadZone, 50);
  ControlBindings b = s.bindings();
  // A conflict names the other action and is seen from both sides. Action::Count stands for no
  // conflict.
  EXPECT_EQ(b.keyConflict(Action::Brake), Action::Throttle);
  EXPECT_EQ(b.keyConflict(Action::Throttle), Action::Brake);
  EXPECT_EQ(b.padConflict(Action::ResetToRoad), Action::Throttle);
  EXPECT_EQ(b.keyConflict(Action::Pause), Action::Count);
  EXPECT_FLOAT_EQ(b.deadZone, 0.5f);
  s.resetControls();
  // The bindings are fetched again, since b is a copy made before the reset.
  EXPECT_EQ(s.bindings(), ControlBindings{});
}

}  // namespace
}  // namespace tc
