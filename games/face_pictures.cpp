#include "games/face_pictures.h"

#include <cstdlib>

namespace {

constexpr char16_t kFacesFolder[] = u"faces/";
constexpr char16_t kFacePattern[] = u"*.bmp";

}  // namespace

FacePictures LoadFacePictures() {
    return LoadFacePicturesFrom(platform::ExecutableFolder());
}

FacePictures LoadFacePicturesFrom(const CString& strProgramFolder) {
    FacePictures faces;
    // Without the program's folder the pattern would name the root's faces folder.
    if (strProgramFolder.empty()) {
        return faces;
    }
    const CString strPattern = strProgramFolder + u"/" + kFacesFolder + kFacePattern;

    // Only regular files count: a FIFO or a device named like a picture would block the load
    // or feed it without end, and a folder holds no picture.
    const auto PathOf = [&](const CFileFind& match) {
        return strProgramFolder + u"/" + kFacesFolder + match.GetFileName();
    };
    CFileFind finder;
    BOOL bWorking = finder.FindFile(strPattern.c_str());
    while (bWorking) {
        bWorking = finder.FindNextFile();
        if (platform::IsRegularFile(PathOf(finder))) {
            ++faces.m_nFaceCount;
        }
    }
    finder.Close();
    if (faces.m_nFaceCount < 1) {
        return faces;
    }

    // Every entry starts empty: one the second pass does not reach holds no picture.
    faces.m_phFaces = static_cast<HBITMAP*>(std::calloc(faces.m_nFaceCount, sizeof(HBITMAP)));
    if (faces.m_phFaces == nullptr) {
        faces.m_nFaceCount = 0;
        return faces;
    }
    // The folder may have changed since the count: never more entries than were counted.
    int nLoaded = 0;
    bWorking = finder.FindFile(strPattern.c_str());
    while (bWorking && nLoaded < faces.m_nFaceCount) {
        bWorking = finder.FindNextFile();
        const CString strPath = PathOf(finder);
        if (!platform::IsRegularFile(strPath)) {
            continue;
        }
        // The loader reads the header first and refuses a picture too large for the file or
        // for the screen before reading its pixels; a refused file leaves its entry empty.
        faces.m_phFaces[nLoaded++] =
            LoadImageW(nullptr, strPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    }
    finder.Close();
    return faces;
}

void ReleaseFacePictures(FacePictures& faces) {
    if (faces.m_phFaces != nullptr) {
        for (int i = 0; i < faces.m_nFaceCount; ++i) {
            if (faces.m_phFaces[i] != nullptr) {
                DeleteObject(faces.m_phFaces[i]);
            }
        }
        std::free(faces.m_phFaces);
    }
    faces.m_phFaces = nullptr;
    faces.m_nFaceCount = 0;
}
