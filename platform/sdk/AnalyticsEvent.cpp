#include "platform/sdk/AnalyticsEvent.h"

namespace tc::sdk {

const char* wireName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  return "";
}

const char* wireName(AdAction action) {
  switch (action) {
    case AdAction::Request:
      return "request";
    case AdAction::Fill:
      return "fill";
    case AdAction::NoFill:
      return "no_fill";
    case AdAction::LoadFailed:
      return "load_failed";
    case AdAction::Show:
      return "show";
    case AdAction::FailedShow:
      return "failed_show";
    case AdAction::Click:
      return "click";
    case AdAction::Close:
      return "close";
    case AdAction::RewardReceived:
      return "reward_received";
  }
  return "";
}

const char* wireName(AdType type) {
  switch (type) {
    case AdType::RewardedVideo:
      return "rewarded_video";
    case AdType::Interstitial:
      return "interstitial";
    case AdType::Banner:
      return "banner";
    case AdType::Mrec:
      return "mrec";
  }
  return "";
}

}  // namespace tc::sdk
