// The module's entry points: what OpenNI loads from libSaltiroTracker.so.

#include <XnModuleCppRegistratration.h>

#include "tracker/module/tracker_export.h"

// The export macros paste the class name into function names, so it must be unqualified.
using tracker_module::TrackerUserExport;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_USER(TrackerUserExport)
