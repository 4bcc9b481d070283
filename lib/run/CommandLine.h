#pragma once
// The program's command line: switches after '/' or '-' (S search text, P start directories or
// files, F file specs, O option letters, L a handed-over search text's number, X search at once).

// What the switches act on.
class TCommandLineTarget {
public:
    virtual ~TCommandLineTarget() = default;
    virtual void SetSearchText(const char* text) = 0;
    virtual void SetStartDirs(const char* text) = 0;
    virtual void SetFileSpecs(const char* text) = 0;
    virtual void ApplyOptions(const char* letters) = 0;
    virtual void ReadHandedOverSearchText(long number) = 0;
    virtual void StartSearch() = 0;
};

// Handles the arguments (without the program's own name) in order. `programName` is named in the
// messages; `allowedSwitches` lists the switch letters this program takes ("SPFOLX"). Returns
// false after reporting an error, which ends the program.
bool ParseCommandLine(int argc, const char* const* argv, TCommandLineTarget& target, const char* programName,
                      const char* allowedSwitches);
