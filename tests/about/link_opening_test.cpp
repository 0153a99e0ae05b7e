// Opening a link: the desktop's opener with the address as its one argument, the mapping of
// its failures, the fallback through the default HTML application's command line, and the
// texts of the failure box.

#include <gtest/gtest.h>

#include "app/link_opening.h"
#include "platform/shell/program_start.h"
#include "tests/about/about_test_support.h"

using about_test::DesktopScope;
using about_test::RecordedArguments;
using about_test::RecordingScript;
using about_test::ScratchFolder;

namespace {

// An address that a shell, or a handler splitting its command line, would take apart.
const CString kShellyAddress =
    u"https://example.org/a b?q=\"x\"&y='z';$(touch injected)`id`|cat>out #frag";
// The same characters as kShellyAddress in bytes, because the recording scripts' arguments are
// read back as std::string. The two constants have to be changed together: the fallback test opens
// the wide one and compares the record with this one.
const std::string kShellyAddressUtf8 =
    "https://example.org/a b?q=\"x\"&y='z';$(touch injected)`id`|cat>out #frag";

// A desktop whose opener and default browser are recording scripts in a scratch folder.
struct FakeDesktop {
    // Declared first because the paths below are initialised from it in declaration order. It is
    // also destroyed last, so the scope above it has put the environment back before the folder is
    // removed.
    ScratchFolder folder;
    std::filesystem::path bin = folder.Path() / "bin";
    std::filesystem::path openerRecord = folder.Path() / "opener.args";
    std::filesystem::path browserRecord = folder.Path() / "browser.args";
    // Optional so that the constructor body can create the bin folder before the scope starts.
    // DesktopScope cannot be copied, so it is built in place with emplace.
    std::optional<DesktopScope> scope;

    FakeDesktop() {
        std::filesystem::create_directories(bin);
        scope.emplace(bin, folder.Path() / "xdg");
    }
    // Can be left out by a test that wants no opener: PATH holds just the bin folder, which starts
    // empty. The script leaves its arguments in openerRecord and then ends with the given code.
    void InstallOpener(int exitCode) const {
        folder.Write("bin/xdg-open", RecordingScript(openerRecord, exitCode), true);
    }
    // The browser's desktop entry as the default for text/html, with `exec` as its Exec line
    // ("BROWSER" stands for the script's path).
    void InstallBrowser(std::string exec) const {
        // A quoted program path may hold a space.
        const bool quoted = exec.find("\"BROWSER\"") != std::string::npos;
        // The quoted form puts the script in a folder with a space in its name, so a split that
        // ignored the quotes would look for a program ending in "browser dir" without the rest.
        const std::string script = folder
                                       .Write(quoted ? "browser dir/browser" : "browser/browser",
                                              RecordingScript(browserRecord, 0), true)
                                       .string();
        // The 7 is the length of the word BROWSER. The word has to occur in `exec`, otherwise find
        // gives npos and replace throws. Quotes around it stay in place, so "BROWSER" "%1" becomes
        // the quoted script path followed by "%1".
        exec.replace(exec.find("BROWSER"), 7, script);
        folder.Write("xdg/share/applications/fake-browser.desktop",
                     "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + exec + "\n");
        // The first entry names a desktop file that is not written anywhere, so the lookup has to
        // pass over it and take the second one.
        folder.Write("xdg/config/mimeapps.list",
                     "[Default Applications]\ntext/html=missing.desktop;fake-browser.desktop;\n");
    }
};

}  // namespace

TEST(LinkOpening, TheOpenerGetsTheAddressAsItsOnlyArgument) {
    for (const CString& address : {CString(u"https://example.org/"), kShellyAddress}) {
        // A new desktop for each address, so that the record of the first round cannot pass for
        // that of the second.
        FakeDesktop desktop;
        desktop.InstallOpener(0);
        // As with ShellExecute, a result above 32 means success and smaller values are error
        // codes.
        EXPECT_GT(OpenLink(address), 32);
        const auto arguments = RecordedArguments(desktop.openerRecord);
        ASSERT_TRUE(arguments);
        const std::string expected(address.begin(), address.end());  // ASCII addresses
        EXPECT_EQ(*arguments, std::vector<std::string>{expected});
        // A shell that expanded $(touch injected) would leave this file in its working folder, so
        // both the scratch folder and the test's own working folder are looked at.
        EXPECT_FALSE(std::filesystem::exists(desktop.folder.Path() / "injected"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "injected"));
    }
}

TEST(LinkOpening, TheOpenersFailuresMapToTheShellsCodes) {
    struct Case {
        const char* name;
        int exitCode;  // -1: no opener at all; -2: an opener that may not be run
        INT_PTR expected;
    };
    // The opener's exit codes 1 to 4 are mapped one by one; 3 and 4 both come out as
    // SE_ERR_NOASSOC. The two negative values describe the set-up and are never used as exit
    // codes.
    const Case cases[] = {
        {"no opener", -1, SE_ERR_FNF},
        {"opener not runnable", -2, SE_ERR_ACCESSDENIED},
        {"bad usage", 1, SE_ERR_ASSOCINCOMPLETE},
        {"file missing", 2, SE_ERR_FNF},
        {"tool missing", 3, SE_ERR_NOASSOC},
        {"action failed", 4, SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        if (c.exitCode >= 0) {
            desktop.InstallOpener(c.exitCode);
        } else if (c.exitCode == -2) {
            // Written without the executable flag: the file is found on PATH but cannot be
            // started, which has to be told apart from a missing opener. With -1 neither branch
            // runs and the bin folder stays empty.
            desktop.folder.Write("bin/xdg-open", RecordingScript(desktop.openerRecord, 0));
        }
        // No default browser: the fallback cannot run, so the opener's code comes back.
        EXPECT_EQ(OpenLink(u"https://example.org/"), c.expected);
    }
}

TEST(LinkOpening, TheFallbackRunsTheDefaultBrowserWithTheAddressOnItsOwn) {
    struct Case {
        const char* exec;
        std::vector<std::string> leading;  // arguments before the address
    };
    // The address comes last, as one argument, whatever the Exec line says: in place of %u, %U, %F
    // or a quoted "%1", and appended when there is no placeholder, as after --private. The quoted
    // "x y" stays a single argument.
    const Case cases[] = {
        {"BROWSER --new-window %u", {"--new-window"}},
        {"\"BROWSER\" \"%1\"", {}},
        {"BROWSER -a \"x y\" %U", {"-a", "x y"}},
        {"BROWSER --private", {"--private"}},
        {"BROWSER %F", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        FakeDesktop desktop;
        // Exit code 4 makes the opener fail, which sends OpenLink on to the default browser.
        desktop.InstallOpener(4);
        desktop.InstallBrowser(c.exec);
        EXPECT_GT(OpenLink(kShellyAddress), 32);
        const auto arguments = RecordedArguments(desktop.browserRecord);
        ASSERT_TRUE(arguments);
        std::vector<std::string> expected = c.leading;
        expected.push_back(kShellyAddressUtf8);
        EXPECT_EQ(*arguments, expected);
        EXPECT_FALSE(std::filesystem::exists(desktop.folder.Path() / "injected"));
    }
}

TEST(LinkOpening, AFallbackThatCannotStartReportsItsOwnCode) {
    FakeDesktop desktop;
    desktop.InstallOpener(4);
    // The entry exists but its program does not, so the association is found and the start fails.
    // The opener's code 4 alone would give SE_ERR_NOASSOC, so the SE_ERR_FNF expected below can
    // only be the fallback's.
    desktop.folder.Write("xdg/share/applications/gone.desktop",
                         "[Desktop Entry]\nExec=/nonexistent/browser %u\n");
    desktop.folder.Write("xdg/share/applications/mimeapps.list",
                         "[Default Applications]\ntext/html=gone.desktop\n");
    EXPECT_EQ(OpenLink(u"https://example.org/"), SE_ERR_FNF);
}

TEST(LinkOpening, ACommandLineThatWouldNotFitItsBufferIsRefused) {
    FakeDesktop desktop;
    desktop.InstallOpener(4);
    desktop.InstallBrowser("BROWSER %u");
    // The prefix has 20 characters, so the address alone is kCommandLineChars + 20 long and
    // overflows the buffer before the program's path is counted.
    const CString longAddress = u"https://example.org/" + CString(kCommandLineChars, u'a');
    EXPECT_EQ(OpenLink(longAddress), SE_ERR_OOM);
    // The browser must not be started with a shortened address. As no record is expected, this
    // check waits out the full two seconds.
    EXPECT_FALSE(RecordedArguments(desktop.browserRecord));
    // Giving up on the long line must still close the registry keys that were opened to find the
    // browser.
    EXPECT_EQ(platform::OpenRegistryKeyCount(), 0);
}

TEST(LinkOpening, PlaceholdersCutTheCommandLine) {
    struct Case {
        CString commandLine;
        CString expected;
    };
    // The cut falls before the placeholder, or before its opening quote, and drops everything
    // after it, such as -new in the second case. The blank in front is kept, and a line without a
    // placeholder comes back whole.
    const Case cases[] = {
        {u"\"C:\\Browser\\browser.exe\" -nohome \"%1\"", u"\"C:\\Browser\\browser.exe\" -nohome "},
        {u"browser.exe -url %1 -new", u"browser.exe -url "},
        {u"browser.exe -new", u"browser.exe -new"},
        {u"firefox-esr %u", u"firefox-esr "},
        {u"chromium %U --flag", u"chromium "},
        {u"viewer \"%f\"", u"viewer "},
        {u"viewer %F", u"viewer "},
        // A quoted placeholder wins over an earlier bare one.
        {u"b %1 \"%1\"", u"b %1 "},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutAtPlaceholder(c.commandLine), c.expected);
    }
}

TEST(LinkOpening, CommandLinesSplitWithoutAShell) {
    struct Case {
        std::u16string line;
        bool ok;
        std::vector<std::string> arguments;
    };
    // Runs of blanks separate arguments, and inside quotes a backslash makes the next quote or
    // dollar sign literal. %i, %c and %k vanish without leaving an empty argument, while %%
    // becomes a single percent sign. Shell characters such as ; and $( are plain text. An
    // unterminated quote fails and leaves no arguments.
    const Case cases[] = {
        {u"a b  c", true, {"a", "b", "c"}},
        {u"\"/opt/my app/run\" --x", true, {"/opt/my app/run", "--x"}},
        {u"run \"say \\\"hi\\\" \\$HOME\"", true, {"run", "say \"hi\" $HOME"}},
        {u"run %i %c %k 100%%", true, {"run", "100%"}},
        {u"run ;rm -rf x $(y)", true, {"run", ";rm", "-rf", "x", "$(y)"}},
        {u"run \"unterminated", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        EXPECT_EQ(platform::SplitCommandLine(c.line, &arguments), c.ok);
        EXPECT_EQ(arguments, c.arguments);
    }
}

TEST(LinkOpening, ReadDefaultRegValueClosesTheKeyInEveryCase) {
    FakeDesktop desktop;
    desktop.InstallBrowser("BROWSER %u");
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".htm", 0, KEY_QUERY_VALUE, &hKey), ERROR_SUCCESS);
    CString text = u"before";
    // ReadDefaultRegValue takes over the key and closes it, so the test does not call RegCloseKey
    // itself; the open key count below confirms it.
    EXPECT_EQ(ReadDefaultRegValue(hKey, text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"fake-browser.desktop");
    EXPECT_EQ(platform::OpenRegistryKeyCount(), 0);

    // A value longer than the buffer: the read fails, nothing is copied, the key is closed.
    desktop.folder.Write("xdg/share/applications/fake-browser.desktop",
                         "[Desktop Entry]\nExec=" + std::string(kRegValueChars, 'x') + "\n");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"fake-browser.desktop\\shell\\open\\command", 0,
                            KEY_QUERY_VALUE, &hKey),
              ERROR_SUCCESS);
    // `text` still holds the value of the first read, which shows that a failed read leaves the
    // caller's string alone.
    EXPECT_EQ(ReadDefaultRegValue(hKey, text), ERROR_MORE_DATA);
    EXPECT_EQ(text, u"fake-browser.desktop");
    EXPECT_EQ(platform::OpenRegistryKeyCount(), 0);
}

TEST(LinkOpening, TheDefaultBrowserFollowsTheOrderOfTheAssociationFiles) {
    FakeDesktop desktop;
    // All three entries exist, so the answers below depend on the association files and not on
    // which program can be found.
    for (const char* id : {"user.desktop", "desk.desktop", "system.desktop"}) {
        desktop.folder.Write(std::string("xdg/share/applications/") + id,
                             "[Desktop Entry]\nExec=x\n");
    }
    desktop.folder.Write("xdg/share/applications/mimeapps.list",
                         "[Default Applications]\ntext/html=system.desktop\n");
    HKEY hKey = nullptr;
    CString text;
    // Opens the key anew on each call, so the answer reflects the files as they are at that
    // moment. The text is cleared first, so a failed lookup gives an empty string instead of the
    // previous answer.
    auto defaultBrowser = [&] {
        text.clear();
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u".htm", 0, KEY_QUERY_VALUE, &hKey) == ERROR_SUCCESS) {
            ReadDefaultRegValue(hKey, text);
        }
        return text;
    };
    EXPECT_EQ(defaultBrowser(), u"system.desktop");
    // The list in the config folder outranks the one beside the desktop entries. desk.desktop
    // appears here as an added association and as the default for text/plain, and neither may be
    // taken for the default of text/html.
    desktop.folder.Write(
        "xdg/config/mimeapps.list",
        "[Added Associations]\ntext/html=desk.desktop\n"
        "[Default Applications]\ntext/plain=desk.desktop\ntext/html=user.desktop\n");
    EXPECT_EQ(defaultBrowser(), u"user.desktop");
    // A list with the desktop's prefix outranks the plain one in the same folder, although both
    // are present now.
    desktop.folder.Write("xdg/config/test-mimeapps.list",
                         "[Default Applications]\ntext/html=desk.desktop\n");
    EXPECT_EQ(defaultBrowser(), u"desk.desktop");
}

// Codes without an entry, here 4 and -7, get the general text with the number in it, sign
// included. The blank at the end of the text for 26 is part of the expected string.
TEST(LinkOpening, FailureTextsFollowTheTable) {
    EXPECT_EQ(OpenErrorText(2), u"Unable to open hyperlink:\n\nThe specified file was not found.");
    EXPECT_EQ(OpenErrorText(26), u"Unable to open hyperlink:\n\nA sharing violation occurred. ");
    EXPECT_EQ(OpenErrorText(4), u"Unable to open hyperlink:\n\nUnknown Error (4) occurred.");
    EXPECT_EQ(OpenErrorText(31),
              u"Unable to open hyperlink:\n\nThere is no application associated\n"
              u"with the given filename extension.");
    EXPECT_EQ(OpenErrorText(-7), u"Unable to open hyperlink:\n\nUnknown Error (-7) occurred.");
}
