// The auhost commands: list, info, render and editor. Each returns the process exit status; failures are
// thrown as Failure (exit 1) or UsageError (exit 2).
#pragma once

#include "Failure.h"
#include "Unit.h"

#include <cstdio>
#include <memory>
#include <optional>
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
int RunEditor(const std::vector<std::string>& args);
void PrintUsage(std::FILE* to);

// Shared by the commands.
// TYPE SUBTYPE MANU from three arguments.
AudioComponentDescription ParseCodes(const std::string& type, const std::string& subtype,
                                     const std::string& manu);
// An instance of the component with these codes; without codes, of the first effect that opens, with one
// line on stderr for each effect passed over. Throws Failure.
std::unique_ptr<Unit> OpenChosenUnit(const std::optional<AudioComponentDescription>& codes);
// --set NAME=VALUE: the parameter by name, the value as a number or a text the unit converts.
void ApplySetting(Unit& unit, const std::vector<ParameterDescription>& params, const std::string& setting);
// A file named on the command line; `written` when the command writes it.
struct NamedPath
{
    const char* role;
    std::string path; // empty when not given
    bool written;
};
// Refuses, as a usage error, two of the paths that name the same file when either is written.
void RefuseSameFiles(const std::vector<NamedPath>& paths);
// --state FILE: hands the state read from statePath to the unit; a refusal names the unit's status.
void RestoreState(Unit& unit, CFPropertyListRef state, const std::string& statePath);

} // namespace auhost
