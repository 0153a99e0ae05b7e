#pragma once
// The framework's file finder: the entries of one folder whose names match a wildcard pattern.
//
//     CFileFind finder;
//     BOOL bWorking = finder.FindFile(u"/some/folder/*.bmp");
//     while (bWorking) {
//         bWorking = finder.FindNextFile();
//         ... finder.GetFileName() ...
//     }
//     finder.Close();
//
// The pattern is a folder path, '/', and a name in which '*' stands for any run of characters
// and '?' for any one character; without a '/' it names entries of the working folder. Names
// match without regard to case, as on the platform the program was written for. Every kind of
// entry matches (files, folders, links), except "." and "..". The entries are read once, when
// FindFile is called, and come in the order of their names. User-interface thread only.

#include <vector>

#include "platform/runtime/framework_types.h"

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search; nonzero when at least one entry matches. A search under way is closed
    // first. The first match becomes current only with the first FindNextFile.
    BOOL FindFile(LPCWSTR pstrName);
    // Makes the next match current. Nonzero while more matches follow it; zero when it is the
    // last one, and when no match is left to make current.
    BOOL FindNextFile();
    // The current match's name (no folder); empty when there is none.
    CString GetFileName() const;
    // Ends the search; the finder can start another.
    void Close();

private:
    std::vector<CString> m_aNames;
    size_t m_nNext = 0;       // the match FindNextFile makes current
    bool m_bCurrent = false;  // whether m_aNames[m_nNext - 1] is current
};

namespace platform {

// Whether `name` matches the wildcard `pattern` ('*', '?'), without regard to case.
bool WildcardMatches(std::u16string_view pattern, std::u16string_view name);

// Whether `path` names a regular file, through links: false for folders, FIFOs, devices and
// sockets, and for what does not exist. Looks at the entry only; opens nothing.
bool IsRegularFile(const CString& path);

}  // namespace platform
