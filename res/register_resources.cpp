/*
 * Hands the platform layer two lookup functions, for dialog templates and for strings, rather than
 * the tables themselves.
 */
#include "res/register_resources.h"

#include "platform/dialogs/dialog_template.h"
#include "platform/runtime/string_resources.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"

namespace res {

void RegisterResources() {
    platform::RegisterDialogTemplates(&FindDialogTemplate);
    platform::RegisterStringTables(&FindString);
}

}  // namespace res
