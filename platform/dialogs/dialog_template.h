#pragma once
// Dialog templates as data: the dialog's styles, size, caption and font, and its controls in
// template order (which is also the tab order). Positions and sizes are dialog units. The
// program owns its templates and hands the layer a lookup for them at start-up.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/runtime/ui_language.h"

namespace platform {

enum class ControlClass { Button, Edit, Static, ComboBox, UpDown, Trackbar };

struct DialogItemTemplate {
    int id = -1;  // -1 for controls the program never addresses
    ControlClass controlClass = ControlClass::Static;
    std::u16string_view text;
    uint32_t style = 0;  // WS_*, and the class's own BS_/ES_/SS_/CBS_/UDS_/TBS_ styles
    uint32_t exStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct DialogTemplate {
    int id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int cx = 0;
    int cy = 0;
    std::u16string_view caption;
    std::u16string_view fontFace;
    int fontPointSize = 0;
    std::span<const DialogItemTemplate> items;
};

// The program's templates: template `id` in `language`, null when there is none.
using DialogTemplateLookup = const DialogTemplate* (*)(int id, UiLanguage language);

// Hands the layer the program's templates; done once at start-up, before the user interface
// runs. Until then no dialog can be created (CDialog::DoModal gives -1).
void RegisterDialogTemplates(DialogTemplateLookup lookup);

// Template `id` in `language` from the registered lookup; null when it has none or nothing is
// registered.
const DialogTemplate* FindDialogTemplate(int id, UiLanguage language);

}  // namespace platform
