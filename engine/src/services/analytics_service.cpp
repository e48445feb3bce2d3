/*
 * Gives dependency states and request outcomes their fixed lower-case words. The returned views
 * point at string literals, so they stay valid for the whole run.
 */
#include "engine/services/analytics_service.h"

namespace engine {

std::string_view dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "available";
        case DependencyStatus::UnavailableDisabled: return "unavailable_disabled";
        case DependencyStatus::UnavailableInvalid: return "unavailable_invalid";
        case DependencyStatus::UnavailableMissing: return "unavailable_missing";
        case DependencyStatus::UnavailablePermission: return "unavailable_permission";
        case DependencyStatus::UnavailableUpdateRequired: return "unavailable_update_required";
        case DependencyStatus::UnavailableUpdating: return "unavailable_updating";
        case DependencyStatus::UnavailableOther: return "unavailable_other";
    }
    // A value without a case shares the word of UnavailableOther, so it cannot be mistaken for an
    // available dependency.
    return "unavailable_other";
}

std::string_view requestOutcomeName(RequestOutcome outcome) {
    switch (outcome) {
        case RequestOutcome::Completed: return "completed";
        case RequestOutcome::Failed: return "failed";
        case RequestOutcome::Cancelled: return "cancelled";
    }
    // An outcome without a case reads as a failure, never as a completed request.
    return "failed";
}

}  // namespace engine
