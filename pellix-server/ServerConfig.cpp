/*
 * Picks the plan settings for a plan kind; a value outside the three named kinds gets the
 * anonymous plan.
 */
#include "pellix-server/ServerConfig.hpp"

namespace pellix::server {

const Plan& ServerConfig::plan(PlanKind kind) const {
    switch (kind) {
    case PlanKind::anonymous:
        return anonymous;
    case PlanKind::free:
        return free;
    case PlanKind::pro:
        return pro;
    }
    return anonymous;
}

} // namespace pellix::server
