#pragma once
// UTF-8 and UTF-16 code units, one character at a time.

#include <string>
#include <string_view>

namespace platform {

// Encodes the character at `*p` (advancing `p` past it, one or two units) into `out`; returns
// the byte count, or -1 for a lone surrogate (then `p` is not advanced).
int EncodeUtf8(const char16_t*& p, char out[4]);

// Decodes UTF-8. A byte that does not start a valid sequence becomes the lone surrogate
// U+DC00 + byte when `escapeInvalid`, else U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes, bool escapeInvalid);

}  // namespace platform
