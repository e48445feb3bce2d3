/*
 * Maps ad formats and error codes to fixed words, and loads a ScreenAnchor field from one of nine
 * words.
 */
#include "engine/services/ad_service.h"

#include "engine/ui/ui_root.h"

namespace engine {

std::string_view adFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "BANNER";
        case AdFormat::Mrec: return "MREC";
        case AdFormat::Interstitial: return "INTER";
        case AdFormat::Rewarded: return "REWARDED";
        case AdFormat::AppOpen: return "APP_OPEN";
    }
    // Reached by a value that matches no case, such as one cast from an integer, so the caller
    // still gets a printable word.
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

// The words follow the order of ScreenAnchor.
void FieldCodec<ScreenAnchor>::read(const FieldSource& v, ScreenAnchor& out, LoadContext&) {
    // The position of the word becomes the enum value, so the two orders must change together. For
    // example "centred" is the fifth word, index 4, which adUnitsOnScreen splits into column 1 and
    // row 1.
    out = static_cast<ScreenAnchor>(detail::readChoice(v, {"topLeft", "topCentre", "topRight", "centreLeft", "centred",
                                                           "centreRight", "bottomLeft", "bottomCentre",
                                                           "bottomRight"}));
}

}  // namespace engine
