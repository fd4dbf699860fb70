// A small JSON reader for scene files: objects, arrays, numbers, strings,
// true, false and null. Enough for the scenes our card writers take; a
// malformed file is refused with the byte offset of the fault.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace chartcard {

struct JSON {
    enum class KIND { Null, Bool, Number, String, Array, Object };
    KIND kind = KIND::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JSON> items;
    std::map<std::string, JSON> members;

    bool has(const std::string& key) const { return members.count(key) != 0; }
    // The member, or a null value when absent.
    const JSON& operator[](const std::string& key) const;
    // The member as a number; the default when absent. Throws on another kind.
    double num(const std::string& key, double fallback) const;
};

// Throws std::runtime_error for malformed text.
JSON parse_json(const std::string& text);

} // namespace chartcard
