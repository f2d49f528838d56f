// Whether a JSON document written by the library reads as the original one: numbers within
// six significant digits (the text writer's precision) and null as the string "null" (what a
// JSON null reads as in a dynamic value). On a difference, where names the path to it.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace testsupport {

inline bool sameJsonDocument(const nlohmann::json& original, const nlohmann::json& written, std::string& where) {
    if (original.is_null()) {
        return written == "null";
    }
    if (original.is_number()) {
        if (!written.is_number()) {
            return false;
        }
        const double x = original.get<double>();
        const double y = written.get<double>();
        return x == y || std::fabs(x - y) <= 5e-6 * std::max(std::fabs(x), std::fabs(y));
    }
    if (original.is_array()) {
        if (!written.is_array() || written.size() != original.size()) {
            return false;
        }
        for (std::size_t i = 0; i < original.size(); ++i) {
            if (!sameJsonDocument(original[i], written[i], where)) {
                where = "[" + std::to_string(i) + "]" + where;
                return false;
            }
        }
        return true;
    }
    if (original.is_object()) {
        if (!written.is_object() || written.size() != original.size()) {
            return false;
        }
        for (const auto& [key, value] : original.items()) {
            if (!written.contains(key) || !sameJsonDocument(value, written.at(key), where)) {
                where = "." + key + where;
                return false;
            }
        }
        return true;
    }
    return original == written;
}

}  // namespace testsupport
