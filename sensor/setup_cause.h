#pragma once
// The cause of a failed set-up and its fix: a kind and the words that fill its text (paths,
// commands, OpenNI's messages). The text is English here, for the standard error; the program
// shows it in the user interface's language from its string table, where each kind has the
// string IDS_SETUP_CAUSE_FIRST + kind with the same %1, %2, ... fields.

#include <string>
#include <vector>

enum class SetupCauseKind : int {
    None = 0,
    ConfigPathUnusable,        //
    ConfigMissing,             // path, problem
    ConfigBroken,              // path, line, what
    ConfigRefused,             // configuration, OpenNI's status
    RecordingMissing,          // recording
    RecordingOfConfigMissing,  // recording, configuration
    NoTemporaryFile,           // system's message
    SceneNotRegistered,        // configuration, registry, register command
    SceneRegistryUnreadable,   // configuration, registry, register command
    SceneOffersNoNode,         // node type, enumeration errors
    NoCamera,                  // enumeration errors
    CameraNotOpened,           // enumeration errors
    NoCameraModule,            // registry
    NoUserModule,              // registry, register command
    NothingProvides,           // configuration
    OpenNiNotStarting,         // registry
    NoDepthMap,                // configuration
    ResolutionsDiffer,         // configuration
    NotRgb24,                  // configuration
    NoSkeletons,               // configuration, register command
    NoPoseDetection,           // configuration, register command
    NotGenerating,             // configuration, OpenNI's status
    NoOverlayWindow,           //
    Count
};

struct SetupCause {
    SetupCauseKind kind = SetupCauseKind::None;
    std::vector<std::string> fields;
};

// The English text of a kind, with its %1, %2, ... fields; empty for None.
const char* EnglishCauseTemplate(SetupCauseKind kind);

// A template with each %N replaced by the N-th field (from 1), in one pass, so that a field's
// own text is never read as a template; a %N without a field stays.
template <typename Text>
Text FillCauseTemplate(const Text& text, const std::vector<Text>& fields) {
    using Char = typename Text::value_type;
    Text out;
    for (size_t i = 0; i < text.size();) {
        size_t j = i + 1;
        size_t nField = 0;
        while (text[i] == Char('%') && j < text.size() && text[j] >= Char('0') &&
               text[j] <= Char('9') && j - i <= 4) {
            nField = nField * 10 + static_cast<size_t>(text[j] - Char('0'));
            ++j;
        }
        if (j > i + 1 && nField >= 1 && nField <= fields.size()) {
            out += fields[nField - 1];
            i = j;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// The cause's English line.
std::string EnglishCauseLine(const SetupCause& cause);
