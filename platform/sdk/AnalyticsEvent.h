#pragma once

namespace tc::sdk {

/// Progression event status.
enum class ProgressionStatus { Start, Complete, Fail };
/// Ad event action.
enum class AdAction { FailedShow, RewardReceived };
/// Ad event ad type.
enum class AdType { RewardedVideo };

/// Wire names: "start", "complete", "fail".
const char* wireName(ProgressionStatus status);
/// Wire names: "failed_show", "reward_received".
const char* wireName(AdAction action);
/// Wire names: "rewarded_video".
const char* wireName(AdType type);

}  // namespace tc::sdk
