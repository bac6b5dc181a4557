#pragma once

namespace tc::sdk {

/// Progression event status.
enum class ProgressionStatus { Start, Complete, Fail };
/// Ad event action: the outcomes of one ad, in the order they happen. A request ends in a fill,
/// a no fill or a failed load; a fill may be shown (or fail to show), clicked, closed, rewarded.
enum class AdAction { Request, Fill, NoFill, LoadFailed, Show, FailedShow, Click, Close, RewardReceived };
/// Ad event ad type (the ad's format).
enum class AdType { RewardedVideo, Interstitial, Banner, Mrec };

/// Wire names: "start", "complete", "fail".
const char* wireName(ProgressionStatus status);
/// Wire names: "request", "fill", "no_fill", "load_failed", "show", "failed_show", "click",
/// "close", "reward_received".
const char* wireName(AdAction action);
/// Wire names: "rewarded_video", "interstitial", "banner", "mrec".
const char* wireName(AdType type);

}  // namespace tc::sdk
