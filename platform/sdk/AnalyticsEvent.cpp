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
    case AdAction::FailedShow:
      return "failed_show";
    case AdAction::RewardReceived:
      return "reward_received";
  }
  return "";
}

const char* wireName(AdType type) {
  switch (type) {
    case AdType::RewardedVideo:
      return "rewarded_video";
  }
  return "";
}

}  // namespace tc::sdk
