#pragma once
// Writes the entries of a search run to standard output as the plain-text output writes them,
// one line each with a line feed; on a terminal the matches, location and error lines are
// coloured.

#include <cstdio>
#include <string>

#include "run/SearchRun.h"

class ConsoleSink : public TOutputSink {
public:
    ConsoleSink(std::FILE* out, bool colour, bool showLineNos);
    ~ConsoleSink() override;

    void ClearEntries() override { entries = 0; }
    void AddEntry(std::string_view text, const TSFListData* data) override;
    bool Empty() const override { return entries == 0; }
    bool KeepsFileReferences() const override { return false; }
    // Only the colours show the matches.
    bool ShowsHighlights() const override { return colour; }

    // A failed write stops `run` (nothing more can be written).
    void StopOnWriteError(TSearchRun& searchRun) { run = &searchRun; }
    // Writes out what is still buffered. False when a write failed, after telling so on
    // standard error with the system's description.
    bool Finish();

private:
    void WriteColoured(std::string_view text, const TSFListData* data);
    void Write();

    std::FILE* out;
    bool colour;
    bool showLineNos;
    long entries = 0;
    std::string line;
    std::string shownText;  // a line entry converted for the terminal
    TSearchRun* run = nullptr;
    int writeError = 0;  // errno of the first failed write
};
