/*
 * Maps plan kinds to and from their stored names; planNamed knows only "free" and "pro", so
 * "anonymous" does not read back.
 */
#include "pellix-server/Plan.hpp"

namespace pellix::server {

std::string_view planName(PlanKind kind) {
    switch (kind) {
    case PlanKind::anonymous:
        return "anonymous";
    case PlanKind::free:
        return "free";
    case PlanKind::pro:
        return "pro";
    }
    return "anonymous";
}

std::optional<PlanKind> planNamed(std::string_view name) {
    if (name == "free") {
        return PlanKind::free;
    }
    if (name == "pro") {
        return PlanKind::pro;
    }
    return std::nullopt;
}

} // namespace pellix::server
