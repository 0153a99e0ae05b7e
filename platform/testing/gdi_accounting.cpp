#include "platform/testing/gdi_accounting.h"

#include "platform/drawing/gdi_internal.h"

namespace platform {

int LiveGdiObjectCount() {
    return gdi::CountObjects();
}

int LiveDeviceContextCount() {
    return gdi::CountDeviceContexts();
}

}  // namespace platform
