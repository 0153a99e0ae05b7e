/*
 * Converts between UTF-16 and UTF-8. EncodeUtf8 handles one character and moves the caller's
 * pointer past it, but leaves the pointer alone on failure, so the caller decides how to go on.
 * DecodeUtf8 takes a whole text and never fails, as it substitutes a unit for each bad byte.
 */
#include "platform/runtime/utf.h"

namespace platform {

int EncodeUtf8(const char16_t*& p, char out[4]) {
    char32_t c = p[0];
    int units = 1;
    if (c >= 0xD800 && c <= 0xDBFF) {
        // Reads the next unit, so a high surrogate must not be the last readable one; a terminator
        // is enough and is rejected here.
        if (p[1] < 0xDC00 || p[1] > 0xDFFF) {
            return -1;
        }
        // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
        units = 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
        return -1;
    }
    // The lead byte tells the length and each further byte carries six bits: 0x20AC becomes E2 82
    // AC.
    int count = 0;
    if (c < 0x80) {
        out[count++] = static_cast<char>(c);
    } else if (c < 0x800) {
        out[count++] = static_cast<char>(0xC0 | (c >> 6));
        out[count++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[count++] = static_cast<char>(0xE0 | (c >> 12));
        out[count++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[count++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out[count++] = static_cast<char>(0xF0 | (c >> 18));
        out[count++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[count++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[count++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    p += units;
    return count;
}

std::u16string DecodeUtf8(std::string_view bytes, bool escapeInvalid) {
    std::u16string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t c = 0;
        // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        char32_t minimum = 0;
        if (b0 < 0x80) {
            length = 1;
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            c = b0 & 0x1F;
            minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            c = b0 & 0x0F;
            minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            c = b0 & 0x07;
            minimum = 0x10000;
        }
        // Length stays 0 for a byte that cannot start a character. The size test comes before the
        // loop so that a cut-off sequence is not read past the end.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            valid = (b & 0xC0) == 0x80;
            c = (c << 6) | (b & 0x3F);
        }
        valid = valid && c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!valid) {
            // Bytes below 0x80 are valid, so escapes fall in DC80 to DCFF and keep the byte's
            // value: FF becomes DCFF. Only one byte is consumed, and decoding resumes at the next.
            out.push_back(escapeInvalid ? static_cast<char16_t>(0xDC00 + b0) : u'\uFFFD');
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // The reverse of the pair arithmetic in EncodeUtf8: 0x1F600 leaves 0xF600, which
            // splits into D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace platform
