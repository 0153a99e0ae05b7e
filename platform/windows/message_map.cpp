/*
 * Resolves a message to its handler entry by walking from the most derived class's map through its
 * bases.
 */
#include "platform/windows/message_map.h"

// The root map has no base, which ends the walk, and its single entry is the terminator.
const platform::MessageMap* CCmdTarget::GetThisMessageMap() {
    static const platform::MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const platform::MessageMap map{nullptr, entries};
    return &map;
}

namespace platform {

const MessageMapEntry* FindMessageMapEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    UINT code = 0;
    UINT id = 0;
    if (message == WM_COMMAND) {
        // A wParam of 0x03000065 splits into code 0x0300 and id 0x0065.
        code = HIWORD(wParam);
        id = LOWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr) {
            return nullptr;
        }
        code = header->code;
        id = static_cast<UINT>(header->idFrom);
    }
    const bool keyed = message == WM_COMMAND || message == WM_NOTIFY;
    for (; map != nullptr; map = map->base != nullptr ? map->base() : nullptr) {
        // The null thunk ends the scan, so each entry table must close with one. The first match
        // wins, hiding later entries and base maps.
        for (const MessageMapEntry* entry = map->entries; entry->thunk != nullptr; ++entry) {
            if (entry->message != message) {
                continue;
            }
            // Command ids travel as 16 bits.
            if (keyed && (entry->code != code || (entry->id & 0xFFFF) != (id & 0xFFFF))) {
                continue;
            }
            return entry;
        }
    }
    return nullptr;
}

}  // namespace platform
