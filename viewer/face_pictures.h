#pragma once
// The face pictures of the hide-and-reveal game, loaded into the viewer.

class CKinectObj;

// Fills the viewer's m_phFaces and m_nFaceCount. For now the viewer starts without face
// pictures (null and 0): loading faces/*.bmp comes with the hide-and-reveal game.
void LoadFacePictures(CKinectObj* pViewer);
