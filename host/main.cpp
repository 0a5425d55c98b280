// auhost: a command-line Audio Unit host. Finds components by discovery, shows their parameters, and
// renders stereo files through them on one or two output buses.
#include "Commands.h"
#include "SafeFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    auhost::IgnoreFileSizeSignal();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        // Asked for: stdout and success; no command at all is a usage error.
        auhost::PrintUsage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    try
    {
        if (command == "list")
            return auhost::RunList(args);
        if (command == "info")
            return auhost::RunInfo(args);
        if (command == "render")
            return auhost::RunRender(args);
        if (command == "editor")
            return auhost::RunEditor(args);
        throw auhost::UsageError("unknown command '" + command + "'");
    }
    catch (const auhost::UsageError& e)
    {
        std::fprintf(stderr, "auhost: %s (see auhost --help)\n", e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "auhost: %s\n", e.what());
        return 1;
    }
}
