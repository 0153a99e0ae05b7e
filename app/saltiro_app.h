#pragma once
// The application object: it shows the control panel modally, and the program ends when the
// panel closes. Exactly one exists, the program's global (main.cpp).

#include "platform/framework.h"

// The name InitInstance gives SetRegistryKey. Nothing is stored under it.
inline constexpr char16_t kSaltiroRegistryKey[] =
    u"アプリケーション ウィザードで生成されたローカル アプリケーション";

class CSaltiroApp : public CWinApp {
public:
    // Shows the control panel until it closes; FALSE, so the program ends.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
