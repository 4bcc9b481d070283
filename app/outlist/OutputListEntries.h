#pragma once
// The output list model's entries as the savers and the printer read them.

#include "outlist/OutputListModel.h"
#include "output/OutputSave.h"

class TListModelEntries : public TOutputEntries {
public:
    explicit TListModelEntries(const TOutputListModel& model) : model(model) {}
    std::size_t Count() const override { return static_cast<std::size_t>(model.EntryCount()); }
    std::string_view Text(std::size_t index) const override { return model.EntryText(static_cast<int>(index)); }
    const TSFListData* Data(std::size_t index) const override { return model.EntryData(static_cast<int>(index)); }

private:
    const TOutputListModel& model;
};

// The current date and time as the heading of a saved or printed list gives them: the short
// date, a blank and the long time of the user's locale (without a time zone).
std::string OutputDateTimeText();
