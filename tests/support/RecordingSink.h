#pragma once
// An output sink that keeps the entries of a run as readable lines: the kind as a letter
// (M match, R replacement, N notice, E error, L location), line number and file index, ':',
// then the text with the markers shown as [ ].

#include <string>
#include <string_view>
#include <vector>

#include "run/SearchRun.h"

class RecordingSink : public TOutputSink {
public:
    void ClearEntries() override { entries.clear(); }
    void AddEntry(std::string_view text, const TSFListData* data) override
    {
        static const char kinds[] = "??MRNEL";
        std::string line(1, kinds[static_cast<int>(text[0])]);
        if (data)
            line += std::to_string(data->lineNo) + "#" + std::to_string(data->fileIndex);
        line += ':';
        for (char c : text.substr(1))
            line += c == 3 ? '[' : c == 4 ? ']' : c;
        entries.push_back(line);
    }
    void PublishEntries() override { batches.push_back(entries.size()); }
    bool Empty() const override { return entries.empty(); }
    std::vector<std::string> entries;
    std::vector<std::size_t> batches;  // the number of entries at each publication
};
