#pragma once
// Reading a JSON document strictly: typed values checked against their ranges, every key of an
// object accounted for, and each problem reported with the place it was found at.

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

using Json = nlohmann::json;

// A problem at one place of the document; `where` reads like "users[0].height".
struct SceneError : std::runtime_error {
    SceneError(const std::string& where, const std::string& problem)
        : std::runtime_error(where.empty() ? problem : where + ": " + problem) {}
};

// A short text of `value` for a message: the start of its JSON text, made without walking
// more of the value than the text shows (a value may be nested arbitrarily deep).
std::string Describe(const Json& value);

// Parses `text` (comments allowed) as JSON nested at most `maxNesting` objects and lists
// deep. Throws Json::parse_error for bad JSON and SceneError for too deep a nesting.
Json ParseJson(std::string_view text, int maxNesting);

// Walks one JSON object: every key read is remembered, so that Finish() can reject the keys
// nobody asked for (a misspelt key must not be silently ignored).
class ObjectReader {
public:
    ObjectReader(const Json& object, std::string where);

    bool Has(const std::string& key);
    bool HasNull(const std::string& key);
    const Json& At(const std::string& key);
    std::string Where(const std::string& key) const;

    double Number(const std::string& key, double fallback, double min, double max);
    int Integer(const std::string& key, int fallback, int min, int max);
    int RequiredInteger(const std::string& key, int min, int max);
    bool Boolean(const std::string& key, bool fallback);
    std::string Text(const std::string& key, const std::string& fallback);
    std::vector<double> Numbers(const std::string& key, size_t count, double min, double max);
    // A list of at most `maxEntries` entries.
    const Json& Array(const std::string& key, size_t maxEntries);

    void Finish() const;

    static double CheckedNumber(const Json& value, const std::string& where, double min,
                                double max);
    static int CheckedInteger(const Json& value, const std::string& where, int min, int max);

private:
    const Json& object_;
    std::string where_;
    std::set<std::string> used_;
};

}  // namespace scene
