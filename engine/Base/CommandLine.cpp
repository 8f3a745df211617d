/*
 * Turns command-line tokens into the option values in CommandLine and the parameter list that
 * scripts read. ParseCommandLine walks the tokens with a TokenCursor, which records the tokens it
 * hands out, and ApplyOption acts on them, taking further tokens as arguments. Each pass first
 * resets some values and empties the parameter list; the other values carry over from the pass
 * before. Some options also switch state held elsewhere, such as the start-up log.
 */
#include "Base/CommandLine.h"
#include <cstdlib>
#include <string>
#include <vector>
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "host/dialogs/Dialogs.h"

CommandLineOptions CommandLine;
CommandLineParameterList CommandLineParameters;

namespace {

constexpr size_t MaxTokenBytes = 4095;

// Needs an unsigned byte, as a signed char would turn 128 and up negative. Byte 0 is no separator,
// so loops must test for the end themselves.
bool IsSeparator(unsigned char c) {
    return (c >= 1 && c <= 32) || c >= 128;
}

// Values not listed survive into the next pass: physicsAssertHook stays true after -debug while
// the overlay flags go back to 0.
void ResetPerPassValues() {
    CommandLine.extCallsDisabled = false;
    CommandLine.recordInput = false;
    CommandLine.playbackInput = false;
    CommandLine.audioOff = false;
    CommandLine.windowed = false;
    CommandLine.debugOverlayFlags = 0;
    CommandLine.newExecution = true;
}

void KeepParameter(const std::string& token) {
    if (CommandLineParameters.count() < MaxCommandLineParameters)
        CommandLineParameters.texts.push_back(token);
}

// The launch argument: the text after "kjplayer://" (else after "kjplayer:"), without one trailing '/'.
std::string LaunchArgument(const std::string& token) {
    static const std::string longPrefix = "kjplayer://";
    static const std::string shortPrefix = "kjplayer:";
    std::string rest = token.compare(0, longPrefix.size(), longPrefix) == 0
                           ? token.substr(longPrefix.size())
                           : token.substr(shortPrefix.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    return rest;
}

// Walks the tokens; options with arguments take the following tokens.
class TokenCursor {
  public:
    explicit TokenCursor(const std::vector<std::string>& tokens) : tokens(tokens) {}
    bool More() const { return next < tokens.size(); }
    // Call only while More() is true, since the index is not checked. Arguments pass through here
    // too, so scripts see both -game and its path.
    const std::string& Take() {
        const std::string& token = tokens[next++];
        KeepParameter(token);
        return token;
    }
    // A missing argument is the empty text.
    std::string TakeArgument() { return More() ? Take() : std::string(); }

  private:
    const std::vector<std::string>& tokens;
    size_t next = 0;
};

// Handles options that just set one bool. The match is exact and case-sensitive, and false lets
// ApplyOption try its remaining names.
bool ApplyFlagOption(const std::string& token) {
    struct FlagOption {
        const char* name;
        bool CommandLineOptions::*flag;
        bool value;
    };
    static const FlagOption flags[] = {
        {"-trace", &CommandLineOptions::trace, true},
        {"-vmtrace", &CommandLineOptions::vmTrace, true},
        {"-ext", &CommandLineOptions::extCallsDisabled, true},
        {"-oldexec", &CommandLineOptions::newExecution, false},
        {"-noaudio", &CommandLineOptions::audioOff, true},
        {"-inawindow", &CommandLineOptions::windowed, true},
        {"-steam", &CommandLineOptions::steam, true},
        {"-software", &CommandLineOptions::softwareVertexProcessing, true},
        {"-intel", &CommandLineOptions::adapterWorkarounds, true},
        {"-networkdebug", &CommandLineOptions::networkDebug, true},
        {"-vanillaGFX", &CommandLineOptions::noAdapterDetection, true},
        {"-compresstextures", &CommandLineOptions::compressTextures, true},
        {"-manualvsync", &CommandLineOptions::manualVSync, true},
        {"-nodirectinput", &CommandLineOptions::noDirectInput, true},
    };
    for (const FlagOption& option : flags) {
        if (token == option.name) {
            CommandLine.*option.flag = option.value;
            return true;
        }
    }
    return false;
}

void ApplyOption(const std::string& token, TokenCursor& cursor, std::string& gamePackagePath) {
    if (token == "-debug") {
        // Order counts: once -game has filled the path, a later -debug does nothing.
        if (gamePackagePath.empty()) {
            CommandLine.debugOverlayFlags = 2;
            CommandLine.physicsAssertHook = true;
        }
    } else if (ApplyFlagOption(token)) {
    } else if (token == "-noerrors") {
        CommandLine.noErrors = true;
        ShowErrorDialogs = false;
    } else if (token == "-game") {
        gamePackagePath = cursor.TakeArgument();
    } else if (token == "-exit") {
        CommandLine.exitTarget = cursor.TakeArgument();
    } else if (token == "-dir") {
        CommandLine.dir = cursor.TakeArgument();
    } else if (token == "-record" || token == "-playback") {
        (token == "-record" ? CommandLine.recordInput : CommandLine.playbackInput) = true;
        CommandLine.inputFile = cursor.TakeArgument();
    } else if (token == "-audiodebug") {
        // Adds a bit to the earlier flags: -debug, then -audiodebug, gives 2 | 16 = 18.
        CommandLine.debugOverlayFlags |= 16;
    } else if (token == "-output") {
        CommandLine.outputFile = cursor.TakeArgument();
    } else if (token == "-debugoutput") {
        CommandLine.debugOutputFile = cursor.TakeArgument();
        Console_EnableStartupLog();
    } else if (token == "-headless") {
        CommandLine.headless = true;
        host::SetNonInteractive(true);
    } else if (token == "-profiledump") {
        CommandLine.profileDumpFile = cursor.TakeArgument();
        // The second argument; atoi gives 0 when it is missing or not a number.
        CommandLine.profileDumpFrames = atoi(cursor.TakeArgument().c_str());
    } else if (token.compare(0, 9, "kjplayer:") == 0) {
        CommandLine.launchArgument = LaunchArgument(token);
    } else if (token == "-sleepmargin") {
        CommandLine.sleepMarginGiven = true;
        CommandLine.sleepMargin = atoi(cursor.TakeArgument().c_str());
    } else if (token == "-multivb") {
        CommandLine.vertexBufferMethodGiven = true;
        CommandLine.singleVertexBuffer = false;
    } else if (token == "-novb") {
        CommandLine.vertexBufferMethodGiven = true;
        CommandLine.noVertexBuffer = true;
    }
}

} // namespace

std::vector<std::string> SplitCommandLineText(const char* text) {
    std::vector<std::string> tokens;
    if (!text) return tokens;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        while (*at && IsSeparator(*at))
            ++at;
        if (!*at) break;
        std::string token;
        bool quoted = false;
        // Quotes toggle within a token, so a"b c"d becomes ab cd, and an unclosed quote runs to
        // the end of the text. Bytes past the limit are dropped but still scanned, so the next
        // token begins at the right place.
        for (; *at && (quoted || !IsSeparator(*at)); ++at) {
            if (*at == '"')
                quoted = !quoted;
            else if (token.size() < MaxTokenBytes)
                token += static_cast<char>(*at);
        }
        // Pushed even when empty: a lone pair of quotes is an empty argument.
        tokens.push_back(token);
    }
    return tokens;
}

void ParseCommandLine(const std::vector<std::string>& tokens, std::string& gamePackagePath) {
    ResetPerPassValues();
    CommandLineParameters.texts.clear();
    TokenCursor cursor(tokens);
    while (cursor.More()) {
        std::string token = cursor.Take();
        // Cuts only the copy matched as an option; the parameter list and option arguments keep
        // their full length.
        if (token.size() > MaxTokenBytes) token.resize(MaxTokenBytes);
        ApplyOption(token, cursor, gamePackagePath);
    }
}

// The calls after the assignment undo what -debugoutput, -headless and -noerrors changed outside
// CommandLine.
void CommandLine_ResetAll() {
    CommandLine = CommandLineOptions();
    CommandLineParameters.texts.clear();
    Console_DisableStartupLog();
    host::SetNonInteractive(false);
    ShowErrorDialogs = true;
}
