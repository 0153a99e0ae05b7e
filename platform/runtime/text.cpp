/*
 * Converts whole texts between UTF-16 and UTF-8, replacing what is invalid instead of failing.
 */
#include "platform/runtime/text.h"

#include "platform/runtime/utf.h"

namespace platform {

CString WideFromUtf8(std::string_view utf8) {
    return DecodeUtf8(utf8, false);
}

std::string Utf8FromWide(std::u16string_view wide) {
    // EncodeUtf8 looks one unit past a high surrogate, and a view may end without a terminator;
    // the copy supplies one.
    std::u16string terminated(wide);
    std::string out;
    const char16_t* end = terminated.c_str() + terminated.size();
    for (const char16_t* p = terminated.c_str(); p < end;) {
        if (*p == u'\0') {
            out.push_back('\0');
            ++p;
            continue;
        }
        char bytes[4];
        const int count = EncodeUtf8(p, bytes);
        if (count < 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            // Skips just the lone surrogate, so the unit after it is still converted.
            ++p;
            continue;
        }
        out.append(bytes, static_cast<size_t>(count));
    }
    return out;
}

CString DecimalText(int value) {
    return WideFromUtf8(std::to_string(value));
}

}  // namespace platform
