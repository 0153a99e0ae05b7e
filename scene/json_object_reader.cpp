#include "scene/json_object_reader.h"

#include <cmath>
#include <sstream>

#include "base/printable_text.h"

namespace scene {
namespace {

// Default stream formatting drops trailing zeros, so a bound of 0.5 reads "0.5" in a message where
// std::to_string would give "0.500000".
std::string FormatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

namespace {

// Longest text Describe returns and longest key Where shows, counted in chars with the three dots
// included.
constexpr size_t kDescriptionLength = 40;

// Appends the JSON text of `value` to `text` until `text` is longer than `limit`.
void AppendJson(const Json& value, std::string& text, size_t limit) {
    if (text.size() > limit) {
        return;
    }
    if (value.is_object()) {
        text += '{';
        bool first = true;
        for (const auto& item : value.items()) {
            if (text.size() > limit) {
                return;
            }
            text += first ? "" : ",";
            first = false;
            AppendJson(Json(item.key()), text, limit);
            text += ':';
            AppendJson(item.value(), text, limit);
        }
        text += '}';
    } else if (value.is_array()) {
        text += '[';
        for (size_t i = 0; i < value.size() && text.size() <= limit; ++i) {
            text += i == 0 ? "" : ",";
            AppendJson(value[i], text, limit);
        }
        text += ']';
    } else if (value.is_string() && value.get_ref<const std::string&>().size() > limit) {
        // Only the start of a long string is shown, cut where a character begins: the JSON
        // text of half a character is no text at all.
        const std::string& whole = value.get_ref<const std::string&>();
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(whole[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        AppendJson(Json(whole.substr(0, cut)), text, limit);
    } else {
        text += value.dump();
    }
}

}  // namespace

std::string Describe(const Json& value) {
    // Recursion stops once the text is long enough, so it goes at most that many levels deep.
    std::string text;
    AppendJson(value, text, kDescriptionLength);
    if (text.size() > kDescriptionLength) {
        text = text.substr(0, kDescriptionLength - 3) + "...";
    }
    // JSON text escapes the controls below U+0020 only: DEL and the C1 controls are escaped
    // here, the same way.
    return base::PrintableText(text, base::Backslashes::Keep);
}

Json ParseJson(std::string_view text, int maxNesting) {
    // The callback sees every object and list as it opens, before anything is built of it.
    const Json::parser_callback_t limitNesting = [maxNesting](int depth, Json::parse_event_t event,
                                                              Json&) {
        // The parser reports depth 0 for the outermost object or list. With maxNesting 2, "[[1]]"
        // opens at depths 0 and 1 and passes, while a third level opens at depth 2 and throws.
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= maxNesting) {
            throw SceneError("", "objects and lists are nested deeper than " +
                                     std::to_string(maxNesting) + " levels (the limit)");
        }
        // True keeps the parsed item; false would silently drop it from the result.
        return true;
    };
    return Json::parse(text.begin(), text.end(), limitNesting, /*allow_exceptions=*/true,
                       /*ignore_comments=*/true);
}

// Keeps a reference to `object`, which must therefore outlive the reader. `where` is the prefix
// for messages and is empty for the top of the document.
ObjectReader::ObjectReader(const Json& object, std::string where)
    : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) {
        throw SceneError(where_, "must be an object, found " + Describe(object_));
    }
}

// Marks the key as used even when it is absent or null, so a key set to null takes the fallback
// and still passes Finish.
bool ObjectReader::Has(const std::string& key) {
    used_.insert(key);
    return object_.contains(key) && !object_.at(key).is_null();
}

// Tells an explicit null from an absent key; Has returns false for both.
bool ObjectReader::HasNull(const std::string& key) {
    used_.insert(key);
    return object_.contains(key) && object_.at(key).is_null();
}

// A missing key throws the JSON library's own exception, not SceneError, so callers check Has
// first. The reference points into the wrapped object.
const Json& ObjectReader::At(const std::string& key) {
    used_.insert(key);
    return object_.at(key);
}

std::string ObjectReader::Where(const std::string& key) const {
    // A key comes from the file and may be of any length and hold any character; a message
    // shows its start, escaped as a value's text is.
    const std::string shown = base::ShortPrintableText(key, kDescriptionLength);
    return where_.empty() ? shown : where_ + "." + shown;
}

// The fallback is returned without a range check, so it may lie outside min..max to mean "not
// given".
double ObjectReader::Number(const std::string& key, double fallback, double min, double max) {
    if (!Has(key)) {
        return fallback;
    }
    return CheckedNumber(At(key), Where(key), min, max);
}

int ObjectReader::Integer(const std::string& key, int fallback, int min, int max) {
    if (!Has(key)) {
        return fallback;
    }
    return CheckedInteger(At(key), Where(key), min, max);
}

// A null value counts as missing here too, because Has reports it as absent.
int ObjectReader::RequiredInteger(const std::string& key, int min, int max) {
    if (!Has(key)) {
        throw SceneError(Where(key), "is missing");
    }
    return CheckedInteger(At(key), Where(key), min, max);
}

// Nothing is converted: 1 or "true" is rejected.
bool ObjectReader::Boolean(const std::string& key, bool fallback) {
    if (!Has(key)) {
        return fallback;
    }
    const Json& value = At(key);
    if (!value.is_boolean()) {
        throw SceneError(Where(key), "must be true or false, found " + Describe(value));
    }
    return value.get<bool>();
}

std::string ObjectReader::Text(const std::string& key, const std::string& fallback) {
    if (!Has(key)) {
        return fallback;
    }
    const Json& value = At(key);
    if (!value.is_string()) {
        throw SceneError(Where(key), "must be a string, found " + Describe(value));
    }
    return value.get<std::string>();
}

// There is no fallback, so the key must be present. A bad second entry of "size" is reported at
// "size[1]".
std::vector<double> ObjectReader::Numbers(const std::string& key, size_t count, double min,
                                          double max) {
    const Json& value = At(key);
    const std::string where = Where(key);
    if (!value.is_array() || value.size() != count) {
        throw SceneError(where, "must be a list of " + std::to_string(count) + " numbers, found " +
                                    Describe(value));
    }
    std::vector<double> numbers;
    for (size_t i = 0; i < count; ++i) {
        numbers.push_back(CheckedNumber(value[i], where + "[" + std::to_string(i) + "]", min, max));
    }
    return numbers;
}

// Checks the list and its length but not its entries, which are left to the caller. Like Numbers,
// it needs the key to be present.
const Json& ObjectReader::Array(const std::string& key, size_t maxEntries) {
    const Json& value = At(key);
    if (!value.is_array()) {
        throw SceneError(Where(key), "must be a list, found " + Describe(value));
    }
    if (value.size() > maxEntries) {
        throw SceneError(Where(key), "has " + std::to_string(value.size()) +
                                         " entries, more than the " + std::to_string(maxEntries) +
                                         " allowed");
    }
    return value;
}

// Throws at the first key that no reader call has asked for, so optional keys must be queried
// before this even if their values go unused.
void ObjectReader::Finish() const {
    for (const auto& item : object_.items()) {
        if (!used_.count(item.key())) {
            throw SceneError(Where(item.key()), "unknown key");
        }
    }
}

double ObjectReader::CheckedNumber(const Json& value, const std::string& where, double min,
                                   double max) {
    if (!value.is_number()) {
        throw SceneError(where, "must be a number, found " + Describe(value));
    }
    const double number = value.get<double>();
    // Both bounds are allowed values. NaN compares false with either bound and would pass without
    // the isfinite test.
    if (!std::isfinite(number) || number < min || number > max) {
        throw SceneError(where, "must lie between " + FormatNumber(min) + " and " +
                                    FormatNumber(max) + ", found " + Describe(value));
    }
    return number;
}

int ObjectReader::CheckedInteger(const Json& value, const std::string& where, int min, int max) {
    // Goes by how the number was written: 3 is accepted, but 3.0 is stored as floating point and
    // rejected.
    if (!value.is_number_integer()) {
        throw SceneError(where, "must be a whole number, found " + Describe(value));
    }
    const int64_t number = value.get<int64_t>();
    if (number < min || number > max) {
        throw SceneError(where, "must lie between " + std::to_string(min) + " and " +
                                    std::to_string(max) + ", found " + Describe(value));
    }
    return static_cast<int>(number);
}

}  // namespace scene
