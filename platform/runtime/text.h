#pragma once
// Conversions between the layer's UTF-16 texts and UTF-8.

#include <string>
#include <string_view>

#include "platform/runtime/framework_types.h"

namespace platform {

// Invalid input (bad UTF-8 bytes, lone surrogates) becomes U+FFFD.
CString WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::u16string_view wide);

// The decimal text of `value` ("%d").
CString DecimalText(int value);

}  // namespace platform
