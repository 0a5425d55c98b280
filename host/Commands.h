// The auhost commands: list, info and render. Each returns the process exit status; failures are thrown
// as Failure (exit 1) or UsageError (exit 2).
#pragma once

#include "Failure.h"

#include <string>
#include <vector>

namespace auhost
{

class UsageError : public Failure
{
public:
    using Failure::Failure;
};

int RunList(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunRender(const std::vector<std::string>& args);
void PrintUsage();

} // namespace auhost
