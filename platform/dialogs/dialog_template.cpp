/*
 * Keeps one lookup function and sends each template search through it; registering again replaces
 * the earlier function, and null unregisters it.
 */
#include "platform/dialogs/dialog_template.h"

namespace platform {
namespace {

DialogTemplateLookup g_dialogTemplateLookup = nullptr;

}  // namespace

void RegisterDialogTemplates(DialogTemplateLookup lookup) {
    g_dialogTemplateLookup = lookup;
}

const DialogTemplate* FindDialogTemplate(int id, UiLanguage language) {
    return g_dialogTemplateLookup != nullptr ? g_dialogTemplateLookup(id, language) : nullptr;
}

}  // namespace platform
