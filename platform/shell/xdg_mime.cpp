/*
 * Finds the application the desktop prefers for a MIME type, and the command line that starts it,
 * by reading mimeapps.list files and desktop entries. DefaultApplicationFor walks the lists in
 * order of precedence and accepts the first id for which DesktopEntryPath finds a file; that path
 * can then go to DesktopEntryExec. Environment and files are read again on each call.
 */
#include "platform/shell/xdg_mime.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdlib>

#include "platform/runtime/qt_text.h"

namespace platform {
namespace {

// A variable that is set but empty counts as unset, as the XDG base directory rules ask.
QString EnvOr(const char* name, const QString& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? QString::fromLocal8Bit(value) : fallback;
}

QString Home() {
    return EnvOr("HOME", QString());
}

QString ConfigHome() {
    return EnvOr("XDG_CONFIG_HOME", Home() + QStringLiteral("/.config"));
}

QString DataHome() {
    return EnvOr("XDG_DATA_HOME", Home() + QStringLiteral("/.local/share"));
}

QStringList SplitDirs(const QString& dirs) {
    return dirs.split(u':', Qt::SkipEmptyParts);
}

QStringList ConfigDirs() {
    return SplitDirs(EnvOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")));
}

QStringList DataDirs() {
    return SplitDirs(EnvOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")));
}

QStringList DesktopNames() {
    QStringList names;
    for (const QString& name : SplitDirs(EnvOr("XDG_CURRENT_DESKTOP", QString()))) {
        // The desktop's own list files have lowercase names: GNOME gives gnome-mimeapps.list.
        names.push_back(name.toLower());
    }
    return names;
}

// The lines of one group of a desktop-entry style file, as key and value.
std::vector<std::pair<QString, QString>> GroupEntries(const QString& path, const QString& group) {
    std::vector<std::pair<QString, QString>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return entries;
    }
    QTextStream stream(&file);
    bool inGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group + u']';
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Splits at the first equals sign, so Exec=app --a=b keeps --a=b in its value; a line with
        // nothing before the sign is dropped.
        if (inGroup && equals > 0) {
            entries.emplace_back(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    return entries;
}

QString Unescape(const QString& value) {
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
            case u's':
                result += u' ';
                break;
            case u'n':
                result += u'\n';
                break;
            case u't':
                result += u'\t';
                break;
            case u'r':
                result += u'\r';
                break;
            default:
                // Anything else (\\, and the Exec quoting's \" \$ \`) stays for the next level.
                if (next != u'\\') {
                    result += u'\\';
                }
                result += next;
                break;
        }
    }
    return result;
}

}  // namespace

// The order is the precedence: configuration folders before data folders, the user's before the
// system's in both, and the desktop's own lists before the general one. With
// XDG_CURRENT_DESKTOP=A:B a folder gives a-mimeapps.list, b-mimeapps.list, then mimeapps.list.
std::vector<std::string> MimeAppsListPaths() {
    std::vector<std::string> paths;
    auto addFolder = [&paths](const QString& folder) {
        for (const QString& desktop : DesktopNames()) {
            paths.push_back(
                (folder + u'/' + desktop + QStringLiteral("-mimeapps.list")).toStdString());
        }
        paths.push_back((folder + QStringLiteral("/mimeapps.list")).toStdString());
    };
    addFolder(ConfigHome());
    for (const QString& dir : ConfigDirs()) {
        addFolder(dir);
    }
    addFolder(DataHome() + QStringLiteral("/applications"));
    for (const QString& dir : DataDirs()) {
        addFolder(dir + QStringLiteral("/applications"));
    }
    return paths;
}

std::optional<std::string> DesktopEntryPath(const std::string& desktopId) {
    const QString id = QString::fromStdString(desktopId);
    // The id is appended to a folder path, so one with a slash is refused: it could name a file
    // outside the applications folders.
    if (id.isEmpty() || id.contains(u'/') || !id.endsWith(QStringLiteral(".desktop"))) {
        return std::nullopt;
    }
    // The user's folder comes first, so an entry there hides a system one of the same id.
    QStringList folders{DataHome()};
    folders += DataDirs();
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/applications/") + id;
        if (QFileInfo(path).isFile()) {
            return path.toStdString();
        }
    }
    return std::nullopt;
}

std::optional<std::string> DefaultApplicationFor(const std::string& mimeType) {
    const QString mime = QString::fromStdString(mimeType);
    for (const std::string& path : MimeAppsListPaths()) {
        for (const auto& [key, value] :
             GroupEntries(QString::fromStdString(path), QStringLiteral("Default Applications"))) {
            if (key != mime) {
                continue;
            }
            for (const QString& id : value.split(u';', Qt::SkipEmptyParts)) {
                const std::string desktopId = id.trimmed().toStdString();
                // An id whose entry is not installed is passed over: with a.desktop;b.desktop; and
                // only b.desktop present, the result is b.desktop. When none is present, the
                // search goes on to later lists.
                if (DesktopEntryPath(desktopId)) {
                    return desktopId;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::u16string> DesktopEntryExec(const std::string& path) {
    for (const auto& [key, value] :
         GroupEntries(QString::fromStdString(path), QStringLiteral("Desktop Entry"))) {
        if (key == QStringLiteral("Exec")) {
            // Only the file's escaping is undone; the quotes and field codes of the command stay
            // for whoever splits it.
            return FromQString(Unescape(value));
        }
    }
    return std::nullopt;
}

}  // namespace platform
