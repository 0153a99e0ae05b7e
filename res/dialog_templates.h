#pragma once
// The program's dialog templates in each user-interface language.

#include "platform/dialogs/dialog_template.h"

namespace res {

// Template `id` in `language`; null when the program has none.
const platform::DialogTemplate* FindDialogTemplate(int id, platform::UiLanguage language);

}  // namespace res
