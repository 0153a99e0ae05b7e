// The program's entry: the application object, and the sensor framework's registry of a build
// tree found beside the program.

#include "app/saltiro_app.h"
#include "platform/runtime/text.h"
#include "res/register_resources.h"
#include "sensor/openni_registry.h"
#include "sensor/sensor_setup.h"

CSaltiroApp theApp;

int main(int argc, char* argv[]) {
    res::RegisterResources();
    UsePrivateOpenNiRegistry(platform::Utf8FromWide(platform::ExecutableFolder()));
    const int nExitCode = AfxWinMain(argc, argv);
    // A context that is still open when the panel has closed is shut down here.
    ShutdownSensorContext();
    return nExitCode;
}
