#include "app/threshold_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

int ParseThresholdText(const std::u16string& text) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMagnitudeLimit = kMax + 1;  // the size of the most negative value

    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        bNegative = text[i] == u'-';
        ++i;
    }
    // The magnitude stops growing at the limit, so any number of digits is safe.
    int64_t nMagnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (nMagnitude < kMagnitudeLimit) {
            nMagnitude = nMagnitude * 10 + (text[i] - u'0');
        }
    }
    if (bNegative) {
        return static_cast<int>(-std::min(nMagnitude, kMagnitudeLimit));
    }
    return static_cast<int>(std::min(nMagnitude, kMax));
}
