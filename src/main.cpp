#include "desktop_activation.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    // Before the application object exists: Qt's X11 plugin takes the startup id out of the environment.
    tvx::keep_launch_tokens();
    return tvx::run_application(argc, argv);
}
