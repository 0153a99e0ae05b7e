// The string table in English and Japanese.

#include "res/string_table.h"

#include "res/resource.h"

namespace res {
namespace {

// Holding both languages in one row means that an id cannot exist in just one of them.
struct StringEntry {
    unsigned id;
    std::u16string_view english;
    std::u16string_view japanese;
};

// The & marks the access key; the Japanese menu item adds a Latin letter for it.
constexpr StringEntry kStrings[] = {
    {IDS_ABOUT_ITEM, u"&About Saltiro...", u"バージョン情報 Saltiro(&A)..."},
    {IDS_INIT_FAILED, u"Failed to initialize Kinect", u"Kinectの初期化に失敗しました。"},
    {IDS_START, u"&Start", u"開始"},
    {IDS_STOP, u"&Stop", u"停止"},
    {IDS_EFFECT_NONE, u"None", u"なし"},
    {IDS_EFFECT_DIFF, u"Diff", u"差分"},
    {IDS_EFFECT_LAPLACIAN, u"Laplacian", u"ラプラシアン"},
};

}  // namespace

// The views refer to string literals, so they stay valid for the whole run.
std::optional<std::u16string_view> FindString(unsigned id, platform::UiLanguage language) {
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id) {
            return language == platform::UiLanguage::Japanese ? entry.japanese : entry.english;
        }
    }
    return std::nullopt;
}

}  // namespace res
