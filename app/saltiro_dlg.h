#pragma once
// The control panel (template IDD_CONTROL_PANEL): the user's settings, and the Start/Stop
// button that creates the viewer, sets the sensor up and starts capture, or stops and tears the
// viewer down. It owns at most one viewer. User-interface thread only.

#include "platform/framework.h"

class CKinectObj;

class CSaltiroDlg : public CDialog {
public:
    explicit CSaltiroDlg(CWnd* pParent = nullptr);
    ~CSaltiroDlg() override;

    BOOL OnInitDialog() override;
    // Stops a running viewer first, then destroys the panel.
    BOOL DestroyWindow() override;

    CKinectObj* m_pViewer = nullptr;  // owned; null while stopped
    int m_nDepthThreshold = 0;
    int m_nImageThreshold = 0;
    int m_nDisplayMode = 0;
    HICON m_hIcon = nullptr;
    int m_nAlpha = 0;
    BOOL m_bLabeling = FALSE;
    BOOL m_bSkeleton = FALSE;
    BOOL m_bRockPaperScissors = FALSE;
    BOOL m_bReveal = FALSE;

protected:
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnHelp();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedStart();

    // The setting handlers (saltiro_dlg_settings.cpp).
    void OnBnClickedImage();
    void OnBnClickedDepth();
    void OnEnChangeImageValue();
    void OnEnChangeDepthValue();
    void OnNMCustomdrawTransparency(NMHDR* pNMHDR, LRESULT* pResult);
    void OnCbnSelchangeEffect();
    void OnBnClickedLabeling();
    void OnBnClickedSkeleton();
    void OnBnClickedRockPaperScissors();
    void OnBnClickedReveal();

    DECLARE_MESSAGE_MAP()

private:
    // Moves the panel where the picture, centred when Start makes it, leaves it visible.
    void PlaceClearOfPicture();
    void StartViewer();
    // Hides the overlay window, ends capture, tears the viewer down and deletes it.
    void StopViewer();
    // The display mode the Image and Depth boxes choose, written to panel and viewer.
    void SetDisplayModeFromBoxes();
};
