#pragma once
// Outside text (file names, keys and values of a file, a library's status strings) made safe to
// quote in a line a user reads on a terminal: no character of it can end the line, move the
// cursor or start a terminal escape. Header-only and without dependencies, so that every folder
// may use it, the OpenNI modules included.
//
// Escapes, which read as in C and JSON:
//   backslash                          \\        (so that an escape in the output is always one)
//   line feed, carriage return, tab    \n \r \t
//   other C0 controls, DEL             \u0000 .. \u001f, \u007f
//   C1 controls (U+0080 .. U+009F)     \u0080 .. \u009f
//   a byte that is not UTF-8           \xNN
// Everything else, printable UTF-8 beyond ASCII included, is kept as it is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

namespace printable_detail {

inline void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
}

// The length of the well-formed UTF-8 sequence at `text[at]` (2 to 4), or 0 when the bytes
// there are no such sequence (overlong forms, surrogates and values past U+10FFFF included).
inline size_t SequenceLength(std::string_view text, size_t at, uint32_t* codePoint) {
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *codePoint = value;
    return length;
}

}  // namespace printable_detail

// Whether a backslash of the text is escaped: Keep for a text whose backslashes already begin
// escapes of the same kind (JSON text).
enum class Backslashes { Escape, Keep };

// `text` with every character that is not safe on a terminal escaped (see above).
inline std::string PrintableText(std::string_view text,
                                 Backslashes backslashes = Backslashes::Escape) {
    using namespace printable_detail;
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<uint8_t>(text[at]);
        if (byte >= 0x80) {
            uint32_t codePoint = 0;
            const size_t length = SequenceLength(text, at, &codePoint);
            if (length == 0) {
                AppendHex(out, "\\x", byte, 2);
                ++at;
            } else {
                if (codePoint <= 0x9F) {
                    AppendHex(out, "\\u", codePoint, 4);
                } else {
                    out.append(text.substr(at, length));
                }
                at += length;
            }
            continue;
        }
        switch (byte) {
            case '\\':
                out += backslashes == Backslashes::Escape ? "\\\\" : "\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    AppendHex(out, "\\u", byte, 4);
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++at;
    }
    return out;
}

// PrintableText of each line of `text`: a text of several lines keeps its line breaks, and
// nothing else of it reaches the terminal raw.
inline std::string PrintableLines(std::string_view text) {
    std::string out;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        out += PrintableText(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return out;
        }
        out += '\n';
        start = end + 1;
    }
}

// PrintableText of `text`, shortened to at most `limit` bytes (at least 4) with "..." in place
// of what is left out; the cut never falls inside an escape or a character.
inline std::string ShortPrintableText(std::string_view text, size_t limit) {
    // No more of the text is looked at than can be shown; escaping never shortens it, so a
    // result within the limit is the whole text.
    std::string shown = PrintableText(text.substr(0, limit + 1));
    if (shown.size() <= limit) {
        return shown;
    }
    size_t cut = limit - 3;
    // Back to the start of a character...
    while (cut > 0 && (static_cast<uint8_t>(shown[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    // ... and to before an escape the cut would split: the last backslash before the cut that
    // starts an escape (one preceded by an even run of backslashes) and whose escape reaches
    // past the cut.
    for (size_t at = 0; at < cut;) {
        if (shown[at] != '\\') {
            ++at;
            continue;
        }
        const char kind = shown[at + 1];
        const size_t length = kind == 'u' ? 6 : kind == 'x' ? 4 : 2;
        if (at + length > cut) {
            cut = at;
            break;
        }
        at += length;
    }
    return shown.substr(0, cut) + "...";
}

}  // namespace base
