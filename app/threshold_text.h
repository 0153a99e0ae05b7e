#pragma once
// Reading a threshold edit's text as a number.

#include <string>

// The signed decimal integer at the start of `text`: leading white space skipped, one optional
// sign, digits up to the first other character. No digits gives 0; a value beyond the 32-bit
// range gives the nearest limit. Never fails.
int ParseThresholdText(const std::u16string& text);
