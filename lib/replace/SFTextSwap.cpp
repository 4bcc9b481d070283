/*
 * Feeds changed lines and progress to the search run and words its closing summary.
 */
#include "replace/SFTextSwap.h"

#include <cstdio>

#include "common/ErrorReport.h"

int TSFTextSwap::FormatSummary(char* buffer, int filesSearched)
{
    return std::snprintf(buffer, kMessageSize,
                         "----%d match(es) found in %d file(s), and %d substitutions made. %d file(s) searched----",
                         totalMatches, filesMatched, totalSwaps, filesSearched);
}

void TSFTextSwap::ShowProgress(int lineCount)
{
    run.ShowSearchProgress(lineCount);
    run.Dispatch(TSearchHost::DispatchPoint::Progress);
}

void TSFTextSwap::ReportSwap(const TSeekReport& report)
{
    run.AddMatchLines(report);
    // The latest ConfirmSwap answer may belong to a later match, since changed lines can be held
    // until their file is written.
    if (lastAnswer == SwapReplace)
        run.sink.ScrollToEnd();
}
