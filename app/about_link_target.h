#pragma once
// The address the About box's link opens: the project's home page, set once, as HOMEPAGE_URL
// of the top-level CMakeLists.txt.

inline constexpr char16_t kAboutLinkTarget[] = u"" SALTIRO_HOMEPAGE_URL;
