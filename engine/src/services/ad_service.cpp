#include "engine/services/ad_service.h"

namespace engine {

std::string_view adFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "BANNER";
        case AdFormat::Mrec: return "MREC";
        case AdFormat::Interstitial: return "INTER";
        case AdFormat::Rewarded: return "REWARDED";
        case AdFormat::AppOpen: return "APP_OPEN";
    }
    return "UNKNOWN";
}

std::string_view adErrorCodeName(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::NoFill: return "NoFill";
        case AdErrorCode::NetworkError: return "NetworkError";
        case AdErrorCode::NotInitialised: return "NotInitialised";
        case AdErrorCode::NotReady: return "NotReady";
        case AdErrorCode::AlreadyShowing: return "AlreadyShowing";
        case AdErrorCode::DisplayFailed: return "DisplayFailed";
    }
    return "Unknown";
}

}  // namespace engine
