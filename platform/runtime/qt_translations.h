#pragma once
// Qt's own texts (its widgets' standard menus and buttons) in the user-interface language.

#include <memory>

#include "platform/runtime/ui_language.h"

class QTranslator;

namespace platform {

// Loads Qt's translations for `language` (qtbase_<code>.qm from the system's Qt translations
// folder, QLibraryInfo::TranslationsPath) and installs them in the running application for as
// long as the returned object lives. Null for English, Qt's own language, and when the file is
// missing or unreadable: Qt's texts then stay English. Needs the Qt application object.
std::unique_ptr<QTranslator> InstallQtTranslations(UiLanguage language);

}  // namespace platform
