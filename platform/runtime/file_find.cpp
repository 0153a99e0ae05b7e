#include "platform/runtime/file_find.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>

namespace {

// Case folding of one UTF-16 unit; surrogates stay as they are.
char16_t Folded(char16_t c) {
    return QChar(c).toCaseFolded().unicode();
}

}  // namespace

namespace platform {

// For "*ab" against "aab" the star first takes nothing and 'a' matches, but 'b' meets the second
// 'a'. The star then takes one unit, and "ab" matches the rest.
bool WildcardMatches(std::u16string_view pattern, std::u16string_view name) {
    // Greedy matching with one back-track point: the last '*' seen.
    size_t p = 0;
    size_t n = 0;
    size_t starPattern = std::u16string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::u16string_view::npos) {
            // Lets the last star swallow one more unit and retries the pattern right after it.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing at all; any other remainder means the name was too
    // short.
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

bool IsRegularFile(const CString& path) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(QString::fromStdU16String(path));
    return stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace platform

BOOL CFileFind::FindFile(LPCWSTR pstrName) {
    Close();
    if (pstrName == nullptr) {
        return FALSE;
    }
    const std::u16string_view path(pstrName);
    const size_t slash = path.rfind(u'/');
    const std::u16string_view folder = slash == std::u16string_view::npos ? u"."
                                       : slash == 0                       ? u"/"
                                                                          : path.substr(0, slash);
    const std::u16string_view pattern =
        slash == std::u16string_view::npos ? path : path.substr(slash + 1);

    const QDir dir(QString::fromUtf16(folder.data(), static_cast<qsizetype>(folder.size())));
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        const std::u16string name = entry.toStdU16String();
        if (platform::WildcardMatches(pattern, name)) {
            m_aNames.push_back(name);
        }
    }
    return m_aNames.empty() ? FALSE : TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_nNext >= m_aNames.size()) {
        m_bCurrent = false;
        return FALSE;
    }
    // The index ends up one past the current match. With two names, the first call returns TRUE
    // and the second FALSE, though the second name is then current; a third call clears it.
    ++m_nNext;
    m_bCurrent = true;
    return m_nNext < m_aNames.size() ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const {
    return m_bCurrent ? m_aNames[m_nNext - 1] : CString();
}

void CFileFind::Close() {
    m_aNames.clear();
    m_nNext = 0;
    m_bCurrent = false;
}
