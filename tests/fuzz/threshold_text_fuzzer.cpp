// Threshold texts of any content: the value read is the C library's reading of the same
// text, held to the 32-bit range.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/threshold_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    // The same text in the C library's terms: characters beyond ASCII are neither blanks nor
    // digits, and the first NUL ends it.
    std::string narrow;
    for (char16_t c : text) {
        if (c == u'\0') {
            break;
        }
        narrow += c < 0x80 ? static_cast<char>(c) : '#';
    }
    const long long reference = std::strtoll(narrow.c_str(), nullptr, 10);
    const long long expected = reference > INT_MAX   ? INT_MAX
                               : reference < INT_MIN ? INT_MIN
                                                     : reference;
    if (ParseThresholdText(text) != expected) {
        __builtin_trap();
    }
    return 0;
}
