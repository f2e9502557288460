/*
 * Starts the program and hands its exit code back to the system.
 */
#include "startup.h"

int main(int argc, char* argv[]) {
    return tvx::run_application(argc, argv);
}
