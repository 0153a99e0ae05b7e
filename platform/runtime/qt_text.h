/*
 * Copies texts between the two UTF-16 string types, with lengths counted in 16-bit units.
 */
#pragma once
// Between the layer's UTF-16 texts and Qt's.

#include <QString>

#include "platform/runtime/framework_types.h"

namespace platform {

inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
// Reads up to the terminator, so the text must have one; null gives an empty string.
inline QString ToQString(LPCWSTR text) {
    return text == nullptr ? QString() : QString::fromUtf16(text);
}
inline CString FromQString(const QString& text) {
    return CString(reinterpret_cast<const char16_t*>(text.utf16()),
                   static_cast<size_t>(text.size()));
}

}  // namespace platform
