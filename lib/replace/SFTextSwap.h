#pragma once
// The program's replace engine: what TTextSwap reports goes to the search run's output, its
// progress to the run's host, and its summary counts the substitutions. The confirmation is
// the window's (a window program derives from this class and overrides ConfirmSwap).

#include <cstdint>

#include "run/SearchRun.h"
#include "replace/TextSwap.h"

class TSFTextSwap : public TTextSwap {
public:
    TSFTextSwap(TSearchRun& run, const char* swapText, std::uint32_t options)
        : TTextSwap(nullptr, swapText, nullptr, options, nullptr), run(run)
    {
    }

    // After a replacement run the files hold the replacement text: that is the run's key text.
    const char* GetSearchString() override { return swapText; }
    int FormatSummary(char* buffer, int filesSearched) override;
    void ShowProgress(int lineCount) override;
    void ReportSwap(const TSeekReport& report) override;

protected:
    TSearchRun& run;
};
