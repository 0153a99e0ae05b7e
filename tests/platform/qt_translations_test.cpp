// Qt's own texts in the Japanese user interface: a program whose locale names Japanese shows
// the standard menus of Qt's widgets in Japanese, from the system's Qt translations.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>

#include <cstdlib>
#include <memory>

#include "platform/runtime/qt_translations.h"
#include "platform/runtime/win_app.h"

namespace {

bool HasJapanese(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x3040 && c.unicode() <= 0x9fff) {  // kana and the common kanji
            return true;
        }
    }
    return false;
}

QStringList EditMenuTexts() {
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

TEST(QtTranslationsTest, AnEditBoxMenuIsJapaneseInTheJapaneseInterface) {
    const QStringList texts = EditMenuTexts();
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        EXPECT_TRUE(HasJapanese(text)) << text.toStdString();
    }
}

TEST(QtTranslationsTest, EnglishLoadsNothingAndTranslationsLastAsLongAsTheirObject) {
    EXPECT_EQ(platform::InstallQtTranslations(platform::UiLanguage::English), nullptr);
    auto second = platform::InstallQtTranslations(platform::UiLanguage::Japanese);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(HasJapanese(QCoreApplication::translate("QLineEdit", "&Undo")));
    second.reset();
    // The user interface's own translations are still installed.
    EXPECT_TRUE(HasJapanese(QCoreApplication::translate("QLineEdit", "&Undo")));
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LANGUAGE", "ja_JP.UTF-8", 1);
    testing::InitGoogleTest(&argc, argv);
    platform::UserInterface ui(argc, argv);
    return RUN_ALL_TESTS();
}
