#pragma once

namespace tvx {
// The whole start-up sequence; returns the process exit code.
int run_application(int argc, char* argv[]);
} // namespace tvx
