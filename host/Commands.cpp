/*
 * Carries out the list, info and render commands and holds the steps they need: parsing codes and
 * options, opening a unit, restoring a state and applying settings. A bad command line throws
 * UsageError, and a unit or value that will not do throws Failure; the only catch here is the one
 * that tries effects in turn. A render checks its arguments and paths first, then reads the input,
 * opens the unit, applies state, settings and bypass, opens the outputs, initialises and renders.
 * The outputs are committed together at the very end, so an exception before that skips them all.
 */
#include "Commands.h"

#include "CfUtil.h"
#include "FourCC.h"
#include "Preset.h"
#include "Render.h"
#include "SafeFile.h"
#include "StatusText.h"
#include "Unit.h"
#include "WavFiles.h"

#include <QuarnelPlatform/FourCharCode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <strings.h>

namespace auhost
{
namespace
{

// The version word holds the major number in the upper 16 bits, then 8 bits each for minor and
// patch: 0x00010203 gives "1.2.3".
std::string VersionText(UInt32 version)
{
    return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xff) + "." +
           std::to_string(version & 0xff);
}

std::string CodesText(const AudioComponentDescription& d)
{
    return FourCCText(d.componentType) + " " + FourCCText(d.componentSubType) + " " +
           FourCCText(d.componentManufacturer);
}

// %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", 20000 gives "20000"
// and 1234567 gives "1.23457e+06".
std::string NumberText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

// TYPE SUBTYPE MANU from three arguments.
AudioComponentDescription ParseCodes(const std::string& type, const std::string& subtype,
                                     const std::string& manu)
{
    AudioComponentDescription d{};
    // texts and fields run in parallel, so entry i of one is parsed into entry i of the other; the
    // first bad code ends the call.
    const std::string* texts[3] = {&type, &subtype, &manu};
    OSType* fields[3] = {&d.componentType, &d.componentSubType, &d.componentManufacturer};
    for (int i = 0; i < 3; ++i)
    {
        const auto code = quarnel::ParseFourCharCode(*texts[i]);
        if (!code)
            throw UsageError("'" + *texts[i] + "' is not a four-character code");
        *fields[i] = *code;
    }
    return d;
}

// Never returns null: it gives an open unit or throws. With codes only the first match is tried
// and its failure goes straight to the caller; without codes the effects are tried in the order
// found.
std::unique_ptr<Unit> OpenChosenUnit(const std::optional<AudioComponentDescription>& codes)
{
    // Subtype and manufacturer stay zero, which a component search takes as "any", so without
    // codes the filter admits every effect.
    AudioComponentDescription filter{};
    filter.componentType = kAudioUnitType_Effect;
    if (codes)
        filter = *codes;
    const auto found = FindComponents(filter);
    if (found.empty())
    {
        if (codes)
            throw Failure("no component " + CodesText(*codes) +
                          " found (AU_COMPONENT_PATH or the component folders)");
        throw Failure("no effect component found (AU_COMPONENT_PATH or the component folders)");
    }
    if (codes)
        return std::make_unique<Unit>(found.front());
    // The first effect that opens; a broken one is passed over, and said so.
    std::vector<std::string> failures;
    for (const ComponentEntry& entry : found)
    {
        // Carries the codes and, when known, the bundle path, so that two effects of the same name
        // can be told apart in the messages.
        const std::string which = entry.name + " (" + CodesText(entry.description) +
                                  (entry.bundlePath.empty() ? "" : ", " + entry.bundlePath) + ")";
        try
        {
            auto unit = std::make_unique<Unit>(entry);
            // Reported only once a unit has opened; if none does, the same texts go into the
            // exception below instead.
            for (const std::string& failure : failures)
                std::fprintf(stderr, "auhost: passed over %s\n", failure.c_str());
            return unit;
        }
        catch (const Failure& e)
        {
            // Only a Failure moves the search on to the next effect.
            failures.push_back(which + ": " + e.what());
        }
    }
    std::string all;
    for (const std::string& failure : failures)
        all += (all.empty() ? "" : "; ") + failure;
    throw Failure("no effect could be opened: " + all);
}

namespace
{

// The name table is indexed by the Audio Unit constants 0 (generic) to 4 (seconds), so its order
// is fixed and the bound of 5 must match its length. A unit without a name here shows its number,
// such as "unit 9".
std::string UnitText(const ParameterDescription& p)
{
    static const char* const kNames[] = {"generic", "indexed", "boolean", "percent", "seconds"};
    const UInt32 unit = p.info.unit;
    if (unit == kAudioUnitParameterUnit_CustomUnit)
        return p.unitName.empty() ? "custom" : p.unitName;
    if (unit < 5)
        return kNames[unit];
    if (unit == kAudioUnitParameterUnit_Hertz)
        return "Hz";
    if (unit == kAudioUnitParameterUnit_Decibels)
        return "dB";
    if (unit == kAudioUnitParameterUnit_Milliseconds)
        return "ms";
    return "unit " + std::to_string(unit);
}

// Lists the names of the set bits in table order, joined by commas: readable and writable give
// "r,w". Bits that are not in the table are left out, and no known bit gives an empty text.
std::string FlagsText(UInt32 flags)
{
    static const std::pair<UInt32, const char*> kFlags[] = {
        {kAudioUnitParameterFlag_IsReadable, "r"},
        {kAudioUnitParameterFlag_IsWritable, "w"},
        {kAudioUnitParameterFlag_IsHighResolution, "hi-res"},
        {kAudioUnitParameterFlag_DisplayLogarithmic, "log"},
        {kAudioUnitParameterFlag_ValuesHaveStrings, "texts"},
        {kAudioUnitParameterFlag_CanRamp, "ramp"},
        {kAudioUnitParameterFlag_NonRealTime, "non-rt"},
    };
    std::string text;
    for (const auto& [bit, name] : kFlags)
    {
        if (!(flags & bit))
            continue;
        if (!text.empty())
            text += ',';
        text += name;
    }
    return text;
}

std::string Join(const std::vector<std::string>& items, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text += separator;
        text += items[i];
    }
    return text;
}

// Works in two passes, since a column's width is known only after all rows are seen. Rows may
// differ in length, as RunInfo's row for a parameter without information does.
void PrintTable(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<size_t> widths;
    for (const auto& row : rows)
    {
        // Grows to the longest row so far and never shrinks, so the widths already found are kept.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : rows)
    {
        std::string line;
        // Pads to the column width plus two spaces: in a column of width 4, "id" gets 4 - 2 + 2 =
        // 4 spaces. The subtraction cannot wrap, because the width is the column's maximum. A
        // row's last cell gets no padding.
        for (size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c] + std::string(widths[c] - row[c].size() + 2, ' ') : row[c];
        std::printf("  %s\n", line.c_str());
    }
}

} // namespace

// The caller keeps its reference to state; statePath serves only the error message.
void RestoreState(Unit& unit, CFPropertyListRef state, const std::string& statePath)
{
    // The property's value is the reference itself, hence the address of state and the size of a
    // pointer.
    const OSStatus status = AudioUnitSetProperty(unit.get(), kAudioUnitProperty_ClassInfo,
                                                 kAudioUnitScope_Global, 0, &state, sizeof state);
    if (status != noErr)
        throw Failure(unit.entry().name + " refused the state in " + statePath + ": " + StatusText(status));
}

// --set NAME=VALUE: the parameter by name, the value as a number or a text the unit converts.
void ApplySetting(Unit& unit, const std::vector<ParameterDescription>& params, const std::string& setting)
{
    // The first '=' splits the setting, so the value may contain more of them. "=5" has no name
    // and is refused, while "Flip=" goes on with an empty value.
    const auto eq = setting.find('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError("--set takes NAME=VALUE, not '" + setting + "'");
    const std::string name = setting.substr(0, eq);
    const std::string text = setting.substr(eq + 1);

    // Names match in any case, and the first match wins if two parameters share a name.
    const auto it = std::find_if(params.begin(), params.end(),
                                 [&](const ParameterDescription& p)
                                 { return strcasecmp(p.name.c_str(), name.c_str()) == 0; });
    if (it == params.end())
    {
        std::vector<std::string> names;
        for (const auto& p : params)
            if (!p.name.empty())
                names.push_back(p.name);
        throw Failure(
            "unknown parameter '" + name + "'; " +
            (names.empty() ? "the unit has none" : "the unit's parameters are " + Join(names, ", ")));
    }
    const ParameterDescription& p = *it;
    const std::string range = NumberText(p.info.minValue) + " to " + NumberText(p.info.maxValue);

    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The whole text must have been read as a number: "20" is one, but "20 Hz" stops at the space
    // and is looked up as a value text. The empty test is needed because strtod leaves end at the
    // terminator for "" too.
    const bool isNumber = !text.empty() && end != nullptr && *end == '\0';
    // strtod also accepts "inf" and "nan" and returns infinity for an overflow such as "1e999";
    // these stop here before reaching the unit.
    if (isNumber && !std::isfinite(number))
        throw Failure(p.name + "=" + text + " is not a finite number");

    if (isNumber)
    {
        // The range check is on the value sent: 100.000001 is sent as 100 and clamps nothing.
        const auto value = static_cast<AudioUnitParameterValue>(number);
        // Sent before the range check, so that the message can read back the value the unit holds
        // afterwards.
        unit.SetParameter(p.id, value);
        if (value < p.info.minValue || value > p.info.maxValue)
            throw Failure(p.name + "=" + text + " is out of range (" + range + "); the unit clamped it to " +
                          NumberText(unit.GetParameter(p.id)));
        return;
    }
    // Texts match in any case; the unit gets its own spelling.
    const auto match =
        std::find_if(p.valueStrings.begin(), p.valueStrings.end(),
                     [&](const std::string& v) { return strcasecmp(v.c_str(), text.c_str()) == 0; });
    if (match == p.valueStrings.end())
    {
        if (p.valueStrings.empty())
            throw Failure("unknown value '" + text + "' for " + p.name + "; it takes a number from " + range);
        throw Failure("unknown value '" + text + "' for " + p.name + "; it takes " +
                      Join(p.valueStrings, ", ") + " or a number from " + range);
    }
    // The unit itself turns the text into a number, so this code needs no knowledge of how value
    // texts map to values.
    unit.SetParameter(p.id, unit.ValueFromString(p.id, *match));
}

// Compares each pair once and throws at the first clash. A pair counts only if at least one of the
// two is written, so reading the same file twice is allowed; an empty path stands for an option
// not given.
void RefuseSameFiles(const std::vector<NamedPath>& paths)
{
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t j = i + 1; j < paths.size(); ++j)
        {
            const NamedPath& a = paths[i];
            const NamedPath& b = paths[j];
            // SameFile comes last, so it is not asked about empty paths or pairs that are only
            // read.
            if (a.path.empty() || b.path.empty() || !(a.written || b.written) || !SameFile(a.path, b.path))
                continue;
            throw UsageError(std::string(a.role) + " and " + b.role + " are the same file: " + a.path +
                             (a.path == b.path ? "" : ", " + b.path));
        }
}

namespace
{

struct RenderArgs
{
    // In command-line order: IN, OUT1 and perhaps OUT2. ParseRenderArgs makes sure there are two
    // or three.
    std::vector<std::string> files;
    // Applied in this order, so when a parameter is set twice the later setting stands.
    std::vector<std::string> settings;
    // Empty when the option is not given.
    std::string statePath, saveStatePath;
    std::optional<AudioComponentDescription> codes;
    UInt32 block = 512;
    bool oneBus = false;
    bool bypass = false;
    bool pcm24 = false;
};

// Options and files may be mixed in any order, since the files are counted only after the loop. A
// repeated --set adds a setting, while other options with a value keep the last one. A lone "-"
// counts as a file name.
RenderArgs ParseRenderArgs(const std::vector<std::string>& args)
{
    RenderArgs r;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop's own ++i then
        // steps past the value. The reference points into args and stays valid after the call.
        auto value = [&](const char* option) -> const std::string&
        {
            if (i + 1 >= args.size())
                throw UsageError(std::string(option) + " needs a value");
            return args[++i];
        };
        if (a == "--set")
            r.settings.push_back(value("--set"));
        else if (a == "--state")
            r.statePath = value("--state");
        else if (a == "--save-state")
            r.saveStatePath = value("--save-state");
        else if (a == "--block")
        {
            const std::string& n = value("--block");
            char* end = nullptr;
            const long frames = std::strtol(n.c_str(), &end, 10);
            // The test of *end refuses trailing text such as "512x". A number too large for long
            // comes back as LONG_MAX or LONG_MIN and falls to the range test.
            if (n.empty() || *end != '\0' || frames < 1 || frames > 1 << 20)
                throw UsageError("--block takes a number of frames from 1 to 1048576, not '" + n + "'");
            r.block = static_cast<UInt32>(frames);
        }
        else if (a == "--unit")
        {
            // Three more arguments must follow: with --unit at index 0, args needs at least 4
            // entries.
            if (i + 3 >= args.size())
                throw UsageError("--unit takes TYPE SUBTYPE MANU");
            r.codes = ParseCodes(args[i + 1], args[i + 2], args[i + 3]);
            i += 3;
        }
        else if (a == "--one-bus")
            r.oneBus = true;
        else if (a == "--bypass")
            r.bypass = true;
        else if (a == "--pcm24")
            r.pcm24 = true;
        else if (a.size() > 1 && a[0] == '-')
            throw UsageError("unknown option " + a);
        else
            r.files.push_back(a);
    }
    if (r.files.size() < 2 || r.files.size() > 3)
        throw UsageError("render takes IN.wav OUT1.wav [OUT2.wav]");
    // Refused here, so RunRender can take a missing second bus together with OUT2 to be the unit's
    // doing.
    if (r.oneBus && r.files.size() == 3)
        throw UsageError("--one-bus writes bus 1 only; leave out OUT2");
    return r;
}

} // namespace

void PrintUsage(std::FILE* to)
{
    std::fputs("usage: auhost list\n"
               "       auhost info [TYPE SUBTYPE MANU]\n"
               "       auhost render IN.wav OUT1.wav [OUT2.wav] [options]\n"
               "       auhost editor OUT.png [options]\n"
               "\n"
               "Components are found in the folders of AU_COMPONENT_PATH (colon-separated) or the component "
               "folders.\n"
               "info and render use the first effect found unless given the unit's codes.\n"
               "\n"
               "render options:\n"
               "  --set NAME=VALUE         set a parameter to a number or a value text (Mode=L&S, Flip=On)\n"
               "  --state FILE.aupreset    restore a saved state before rendering\n"
               "  --save-state FILE        save the unit's state as an .aupreset\n"
               "  --block N                frames per render call (default 512)\n"
               "  --one-bus                a host with one stereo output: pull bus 1 only, write OUT1 only\n"
               "  --bypass                 render with the unit bypassed\n"
               "  --pcm24                  write 24-bit PCM instead of 32-bit float\n"
               "  --unit TYPE SUBTYPE MANU the component to render through\n"
               "\n"
               "editor options (X, Y in view points from the top left; events in the given order):\n"
               "  --set NAME=VALUE         as for render; those before the first event precede the opening\n"
               "  --state FILE.aupreset    restore a saved state before opening the editor\n"
               "  --scale S                the screen's pixels per point (default 1)\n"
               "  --click X,Y              a click\n"
               "  --dblclick X,Y           a double-click\n"
               "  --drag X,Y,DY            press at X,Y, drag DY points down (up when negative), release\n"
               "  --wheel X,Y,STEPS        wheel steps (up when positive)\n"
               "  --unit TYPE SUBTYPE MANU the component whose editor to open\n",
               to);
}

// Finding no components is a normal result, told on standard output with exit value 0.
int RunList(const std::vector<std::string>& args)
{
    if (!args.empty())
        throw UsageError("list takes no arguments");
    // The all-zero description sets no type, subtype or manufacturer, so components other than
    // effects are listed too.
    const auto found = FindComponents(AudioComponentDescription{});
    if (found.empty())
    {
        std::puts("no components found (AU_COMPONENT_PATH or the component folders)");
        return 0;
    }
    std::vector<std::vector<std::string>> rows{{"type", "subtype", "manu", "name", "version", "bundle"}};
    for (const auto& c : found)
        rows.push_back({FourCCText(c.description.componentType), FourCCText(c.description.componentSubType),
                        FourCCText(c.description.componentManufacturer), c.name, VersionText(c.version),
                        c.bundlePath});
    PrintTable(rows);
    return 0;
}

int RunInfo(const std::vector<std::string>& args)
{
    std::optional<AudioComponentDescription> codes;
    // Either all three codes or none: one or two arguments are a usage error.
    if (args.size() == 3)
        codes = ParseCodes(args[0], args[1], args[2]);
    else if (!args.empty())
        throw UsageError("info takes no arguments or TYPE SUBTYPE MANU");
    const std::unique_ptr<Unit> opened = OpenChosenUnit(codes);
    Unit& unit = *opened;
    const ComponentEntry& e = unit.entry();

    std::printf("%s  (%s, version %s)\n", e.name.c_str(), CodesText(e.description).c_str(),
                VersionText(e.version).c_str());
    if (!e.bundlePath.empty())
        std::printf("bundle: %s\n", e.bundlePath.c_str());
    std::vector<std::string> configs;
    // Negative counts, which the Audio Unit API uses as wildcards, are printed as they stand, for
    // example "-1 in, -1 out".
    for (const AUChannelInfo& c : unit.ChannelInfos())
        configs.push_back(std::to_string(c.inChannels) + " in, " + std::to_string(c.outChannels) + " out");
    std::printf("channel configurations: %s\n", configs.empty() ? "not given" : Join(configs, "; ").c_str());
    std::printf("buses: %u input, %u output\n", unit.BusCount(kAudioUnitScope_Input),
                unit.BusCount(kAudioUnitScope_Output));
    // An empty result means the unit does not give the property, which is shown apart from a true
    // latency of 0 s.
    const auto latency = unit.GetValue<Float64>(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    const auto tail = unit.GetValue<Float64>(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0);
    std::printf("latency: %s\n", latency ? (NumberText(*latency) + " s").c_str() : "not given");
    std::printf("tail time: %s\n", tail ? (NumberText(*tail) + " s").c_str() : "not given");

    const auto params = unit.Parameters();
    std::printf("parameters: %zu\n", params.size());
    if (params.empty())
        return 0;
    std::vector<std::vector<std::string>> rows{
        {"id", "name", "min", "max", "default", "unit", "flags", "clump", "values"}};
    for (const auto& p : params)
    {
        // One parameter that cannot be described gets a short row of its own instead of ending the
        // listing.
        if (p.infoStatus != noErr)
        {
            rows.push_back({std::to_string(p.id), "(no information: " + StatusText(p.infoStatus) + ")"});
            continue;
        }
        std::string values = Join(p.valueStrings, " | ");
        // A parameter without a list of value texts may still format its values, so its text for
        // the default is shown as a sample.
        if (values.empty())
        {
            const std::string shown = unit.StringFromValue(p.id, p.info.defaultValue);
            if (!shown.empty())
                values = "default shows as \"" + shown + "\"";
        }
        rows.push_back({std::to_string(p.id), p.name, NumberText(p.info.minValue),
                        NumberText(p.info.maxValue), NumberText(p.info.defaultValue), UnitText(p),
                        FlagsText(p.info.flags), p.clumpName.empty() ? "-" : p.clumpName, values});
    }
    PrintTable(rows);
    return 0;
}

int RunRender(const std::vector<std::string>& args)
{
    const RenderArgs r = ParseRenderArgs(args);
    // Nothing is read or written over another file on the line (a state may be saved where it was read).
    const std::string out2Path = r.files.size() == 3 ? r.files[2] : std::string();
    RefuseSameFiles({{"IN", r.files[0], false},
                     {"OUT1", r.files[1], true},
                     {"OUT2", out2Path, true},
                     {"--save-state", r.saveStatePath, true}});
    // A second call, because --state may equal --save-state but neither output. One list with all
    // five paths would refuse that pair.
    RefuseSameFiles({{"--state", r.statePath, false}, {"OUT1", r.files[1], true}, {"OUT2", out2Path, true}});

    // The input and the state file are read before the unit is opened, so a bad file ends the
    // command without loading a plug-in.
    StereoInput input(r.files[0]);
    CFOwned<CFPropertyListRef> state;
    if (!r.statePath.empty())
        state = ReadPresetFile(r.statePath);

    const std::unique_ptr<Unit> opened = OpenChosenUnit(r.codes);
    Unit& unit = *opened;
    const UInt32 outputBuses = unit.BusCount(kAudioUnitScope_Output);
    // Depends on the unit and --one-bus, not on OUT2: with two files and a two-bus unit the second
    // bus is still pulled, and Run gets a null second output.
    const bool secondBus = !r.oneBus && outputBuses >= 2;
    if (r.files.size() == 3 && !secondBus)
        throw Failure(unit.entry().name + " has one output bus; OUT2 cannot be written");

    RenderSetup setup;
    setup.blockFrames = r.block;
    setup.pullSecondBus = secondBus;
    Renderer renderer(unit, input.sampleRate(), setup);

    // The state goes in before the settings, so --set overrides single values of a restored state.
    if (state.get() != nullptr)
        RestoreState(unit, state.get(), r.statePath);
    // The parameter list is read from the unit only when there is a setting to look up in it.
    const auto params = r.settings.empty() ? std::vector<ParameterDescription>{} : unit.Parameters();
    for (const auto& setting : r.settings)
        ApplySetting(unit, params, setting);
    if (r.bypass)
    {
        const UInt32 on = 1;
        unit.Set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, sizeof on, "bypass");
    }

    // Every output is opened (as a temporary file) before the render, so an unwritable one fails early.
    const SampleFormat format = r.pcm24 ? SampleFormat::Pcm24 : SampleFormat::Float32;
    StereoOutput out1(r.files[1], input.sampleRate(), format);
    std::unique_ptr<StereoOutput> out2;
    if (r.files.size() == 3)
        out2 = std::make_unique<StereoOutput>(r.files[2], input.sampleRate(), format);
    std::unique_ptr<SafeFile> stateFile;
    if (!r.saveStatePath.empty())
        stateFile = std::make_unique<SafeFile>(r.saveStatePath);

    unit.Initialize();
    renderer.Run(input, out1, out2.get());

    std::string stateXml;
    if (stateFile)
    {
        // Read after the render and before Uninitialize, so the saved state is the one the unit
        // holds at the end of the render.
        CFPropertyListRef saved = nullptr;
        UInt32 size = sizeof saved;
        const OSStatus status = AudioUnitGetProperty(unit.get(), kAudioUnitProperty_ClassInfo,
                                                     kAudioUnitScope_Global, 0, &saved, &size);
        // A unit that reports success but hands back null is treated as a failure too.
        if (status != noErr || saved == nullptr)
            throw Failure(unit.entry().name + " gave no state: " + StatusText(status));
        // The reference returned for this property belongs to the caller; owned releases it at the
        // end of the block, after the XML text has been made.
        CFOwned<CFPropertyListRef> owned(saved);
        stateXml = PresetToXml(owned.get());
    }
    unit.Uninitialize();

    // Only a warning: the files are still written and the command still succeeds.
    if (input.nonFiniteSamples() > 0)
        std::fprintf(stderr,
                     "auhost: %s has %llu non-finite samples (NaN or infinite); they were read as silence\n",
                     input.path().c_str(), static_cast<unsigned long long>(input.nonFiniteSamples()));

    // All outputs or none.
    std::vector<SafeFile*> outputs;
    // Each output is finished and its file put on the list before CommitAll, so a failure in one
    // of these steps comes before any commit.
    out1.Finish();
    outputs.push_back(&out1.file());
    if (out2)
    {
        out2->Finish();
        outputs.push_back(&out2->file());
    }
    if (stateFile)
    {
        WriteAll(*stateFile, stateXml);
        outputs.push_back(stateFile.get());
    }
    CommitAll(outputs);
    return 0;
}

} // namespace auhost
