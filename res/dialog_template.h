#pragma once
// The program's dialog templates as data: the dialog's styles, size, caption and font, and its
// controls in template order (which is also the tab order). Positions and sizes are dialog
// units.

#include <cstdint>
#include <span>
#include <string_view>

#include "res/ui_language.h"

namespace res {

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
    int imageId = 0;  // SS_ICON and SS_BITMAP statics: the icon or bitmap resource shown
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

// The template `id` in `language`; null when the program has none.
const DialogTemplate* FindDialogTemplate(int id, UiLanguage language);

}  // namespace res
