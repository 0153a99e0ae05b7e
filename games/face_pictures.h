#pragma once
// The face pictures of the hide-and-reveal game: every faces/*.bmp beside the program, loaded
// once when the viewer's overlay window is made and kept until the viewer's teardown.
// User-interface thread only.

#include "platform/framework.h"
#include "platform/gdi.h"

// What the viewer keeps: m_nFaceCount handles on the C heap, one per match of the pattern in
// the finder's order. An entry is null when its match could not be loaded as a bitmap (a broken
// or foreign file, a folder named like a bitmap); both are null and 0 when nothing matched.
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
