/*
 * Gives the viewer an empty face list, freeing nothing it held.
 */
#include "viewer/face_pictures.h"

#include "viewer/kinect_obj.h"

void LoadFacePictures(CKinectObj* pViewer) {
    pViewer->m_phFaces = nullptr;
    pViewer->m_nFaceCount = 0;
}
