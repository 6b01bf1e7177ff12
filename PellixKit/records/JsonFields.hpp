#pragma once

#include "PellixKit/base/Bytes.hpp"
#include "PellixKit/net/Url.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace pellix {

// Reads the members of one JSON object by exact name, throwing RecordError with a sentence
// that names the member and where the object sits (e.g. files[1]) when a member is missing,
// null where it is required, or of the wrong kind. Members it is not asked for are ignored.
class JsonFields {
  public:
    JsonFields(const nlohmann::json& json, std::string where);

    std::int64_t integer(const char* name) const;
    std::optional<std::int64_t> optionalInteger(const char* name) const;
    std::string text(const char* name) const;
    Url url(const char* name) const;
    std::optional<Date> optionalDate(const char* name) const;
    Date date(const char* name) const;
    const nlohmann::json& array(const char* name) const;

  private:
    const nlohmann::json* find(const char* name) const;
    const nlohmann::json& required(const char* name) const;
    [[noreturn]] void fail(const char* name, const std::string& problem) const;

    const nlohmann::json& json_;
    std::string where_;
};

} // namespace pellix
