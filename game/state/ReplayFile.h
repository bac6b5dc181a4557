#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

/// One recorded level run: everything needed to ride it again step for step (the random state
/// and fixed-step phase it started with, level, rider, mode) and the inputs the run consumed,
/// with the result the run reached, so a second run can prove it reproduces it.
///
/// File layout (little endian): the magic "TCREPLAY", u16 version, u16 simulation, the fields in
/// the order below, the inputs run-length encoded, and a CRC-32 of everything before it.
struct ReplayRun {
  static constexpr uint16_t kVersion = 2;
  /// The simulation this build rides. Raised whenever a change makes a recorded run ride
  /// differently (the frame's order, what holds the world, what a run records); a run from
  /// another simulation is refused, never ridden to a wrong verdict. Version 1 files were all
  /// made by simulation 1.
  static constexpr uint16_t kSimulation = 3;
  /// Controls are stored as whole steps of 1/kControlScale.
  static constexpr int kControlScale = 127;

  enum class Mode : uint8_t { Campaign = 0, TimeTrial = 1 };
  enum class Result : uint8_t { Unfinished = 0, Complete = 1, Failed = 2 };

  /// A button pressed (or, with an empty name, the back key released) in the run's frame `frame`:
  /// before the frame's fixed steps (`step` 0), or by a component during the run's fixed step
  /// `step` - 1 (a bot riding the bike).
  struct Press {
    uint32_t frame = 0;
    uint32_t step = 0;
    std::string name;
    bool done = false;  ///< made again in the playback under way (not stored)
    bool operator==(const Press& o) const { return frame == o.frame && step == o.step && name == o.name; }
  };

  /// A span of frames in which the world was held (a full-screen ad was up).
  struct Hold {
    uint32_t frame = 0, frames = 0;
    bool operator==(const Hold& o) const { return frame == o.frame && frames == o.frames; }
  };

  uint16_t simulation = kSimulation;  ///< the simulation that rode the run
  uint64_t contentHash = 0;           ///< of the game content the run was ridden on
  uint64_t randomState = 0;           ///< the random source when the level's scene became active
  double fixedAccumulator = 0;
  uint8_t level = 1, rider = 1;
  Mode mode = Mode::Campaign;
  uint8_t tutorialSeen = 0;  ///< the stored tutorial key at the start (it decides a panel)
  /// The stored progress at the start: levels unlocked and the level's story seen (together
  /// they decide whether the back key skips the story).
  uint8_t unlockedLevels = 0, storySeen = 0;
  Result result = Result::Unfinished;
  uint32_t resultStep = 0;  ///< fixed steps from the start to the result
  uint32_t clockSteps = 0;  ///< time-trial clock at the finish, fixed steps (0 otherwise)
  uint64_t finalPose = 0;   ///< digest of the player's bike pose at the result
  uint32_t frames = 0;      ///< frames the run lasted, to its end (past the result)
  /// Per consumed riding step: throttle (brake negative) and steer, in -kControlScale..kControlScale.
  std::vector<int8_t> throttle, steer;
  std::vector<uint32_t> splits;  ///< time-trial split times, fixed steps of the clock
  std::vector<Press> presses;
  std::vector<Hold> holds;  ///< in frame order, not overlapping

  /// Empty when this build rides the run's simulation, else why it cannot (naming both).
  std::string simulationMismatch() const;

  /// Starts a press that records a scenario's `call` or `warp` ("@call GamePlayManager.setTutorial"),
  /// which no button's name does.
  static constexpr char kActionMark = '@';
  /// The press that records the rider's ask to be put back on the road (R), which no button's
  /// name is.
  static constexpr const char* kResetPress = "#resetToRoad";
  /// Whether a press is one a run can hold: empty (the back key), the reset, a button name (the characters an
  /// object's name may hold: letters, digits, "_", "-", ".", inner spaces; at most 64), or a
  /// recorded `call Class.operation [word...]` or `warp [word...]` of plain words. Checked on
  /// decode; `why` names what is wrong.
  static bool validPress(std::string_view name, std::string* why = nullptr);
  /// The words of a recorded action press ("call", "Class.op", args...); false for any other press.
  static bool actionWords(std::string_view press, std::vector<std::string>& words);

  static int8_t quantize(float control);
  static float control(int8_t q) { return static_cast<float>(q) / kControlScale; }

  std::vector<uint8_t> encode() const;
  /// False with `error` naming what is wrong: not a replay, other version, cut short, damaged, a
  /// count larger than its field holds, a press that is no button name or recorded action.
  bool decode(const std::vector<uint8_t>& bytes, std::string& error);

  bool save(const std::string& path, std::string& error) const;
  bool load(const std::string& path, std::string& error);

  static const char* resultName(Result r);
};

}  // namespace tc
