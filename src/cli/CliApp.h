#pragma once

namespace tallowby {
// Runs one job from the command line; returns the process exit status.
int runCli(int argc, char** argv);
} // namespace tallowby
