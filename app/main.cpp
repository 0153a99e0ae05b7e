// The program's entry: the application object, and the sensor framework's registry of a build
// tree found beside the program.

#include "app/command_line.h"
#include "app/saltiro_app.h"
#include "platform/runtime/text.h"
#include "res/register_resources.h"
#include "sensor/openni_registry.h"
#include "sensor/sensor_setup.h"

CSaltiroApp theApp;

int main(int argc, char* argv[]) {
    res::RegisterResources();
    UsePrivateOpenNiRegistry(platform::Utf8FromWide(platform::ExecutableFolder()));
    // The options are the program's own: the user interface is handed none of them.
    if (const int nOptionsExit = RunCommandLine(argc, argv); nOptionsExit >= 0) {
        ShutdownSensorContext();
        return nOptionsExit;
    }
    char* argvProgram[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    const int nExitCode = AfxWinMain(argc > 0 ? 1 : 0, argvProgram);
    // A context that is still open when the panel has closed is shut down here.
    ShutdownSensorContext();
    return nExitCode;
}
