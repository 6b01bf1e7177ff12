/*
 * Reads and writes the three published ceilings, each a required integer member of the top-level
 * object. toJson uses the same member names, so the two round-trip.
 */
#include "PellixKit/records/PublicLimits.hpp"

#include "PellixKit/records/JsonFields.hpp"

namespace pellix {

PublicLimits PublicLimits::fromJson(const nlohmann::json& json) {
    const JsonFields fields(json, {});
    return PublicLimits{fields.integer("max_file_anonymous"), fields.integer("max_file"),
                        fields.integer("max_file_pro")};
}

nlohmann::json PublicLimits::toJson() const {
    return {{"max_file_anonymous", maxFileAnonymous},
            {"max_file", maxFile},
            {"max_file_pro", maxFilePro}};
}

} // namespace pellix
