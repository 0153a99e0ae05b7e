#pragma once
// The face pictures of the hide-and-reveal game: every faces/*.bmp beside the program, loaded
// once when the viewer's overlay window is made and kept until the viewer's teardown.
// User-interface thread only.

#include "platform/framework.h"
#include "platform/gdi.h"

// What the viewer keeps: m_nFaceCount handles on the C heap, one per regular file matching the
// pattern, in the finder's order (folders, FIFOs and devices named like a bitmap are passed
// over). An entry is null when its file could not be loaded as a bitmap (a broken or foreign
// file, one whose header announces a picture larger than 8192 on a side or than the file);
// both are null and 0 when nothing matched.
struct FacePictures {
    HBITMAP* m_phFaces = nullptr;
    int m_nFaceCount = 0;
};

// faces/*.bmp in the program's folder, the extension in any case.
FacePictures LoadFacePictures();

// faces/*.bmp in `strProgramFolder`. Paths have no length limit here: a file is loaded however
// deep its folder lies.
FacePictures LoadFacePicturesFrom(const CString& strProgramFolder);

// Deletes the pictures and frees their array; both fields come back null and 0.
void ReleaseFacePictures(FacePictures& faces);
