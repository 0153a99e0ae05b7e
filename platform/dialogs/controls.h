#pragma once
// Thin views on the controls of a dialog. Each control of a dialog built from a template is
// bound to an object of the class below that matches its kind, so the CWnd* that GetDlgItem
// returns may be cast to it (static_cast<CSliderCtrl*>(GetDlgItem(IDC_TRANSPARENCY))).
// Nothing done through these from code raises a notification, except text changes of an edit
// (EN_CHANGE), as the platform does.

#include "platform/windows/wnd.h"

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int CB_ERR = -1;

// Push buttons, check boxes and group boxes.
class CButton : public CWnd {
public:
    int GetCheck() const;       // BST_CHECKED or BST_UNCHECKED
    void SetCheck(int nCheck);  // no BN_CLICKED
};

// One-line edits. Their text is set with SetWindowTextW; every change sends EN_CHANGE.
class CEdit : public CWnd {};

// Static texts.
class CStatic : public CWnd {};

// Up-down controls. With UDS_SETBUDDYINT each arrow step writes the new position as the
// buddy's decimal text (reading the buddy's text first), within the range and without wrap.
class CSpinButtonCtrl : public CWnd {
public:
    // The range runs from nLower (bottom arrow end) to nUpper (top arrow end); a fresh control
    // has 100 to 0, as the platform's.
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange32(int& nLower, int& nUpper) const;
    int GetPos32() const;
    CWnd* GetBuddy() const;  // the edit before it in the template (UDS_AUTOBUDDY)
};

// Trackbars. Every time the control paints itself it sends WM_NOTIFY / NM_CUSTOMDRAW
// (CDDS_PREPAINT) to its dialog first; the handler's result (CDRF_DODEFAULT) is read back.
class CSliderCtrl : public CWnd {
public:
    // A fresh control has 0 to 100. The position is clamped into the new range.
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int nPos);  // clamped into the range; repaints
    int GetPos() const;
};

// Drop-down lists (not sorted). CBN_SELCHANGE reaches the dialog only when the user changes
// the selection.
class CComboBox : public CWnd {
public:
    int AddString(LPCWSTR lpszString);  // the new item's index
    int SetCurSel(int nSelect);         // the index, or CB_ERR (and no selection) when out of range
    int GetCurSel() const;              // CB_ERR when nothing is selected
    int GetCount() const;
    int GetLBText(int nIndex, CString& rString) const;  // the text's length, or CB_ERR
};
