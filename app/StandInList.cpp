/*
 * Shows each entry as plain text; the entry's data is freed when AddEntry returns.
 */
#include "StandInList.h"

void TStandInList::ClearEntries()
{
    clear();
}

void TStandInList::AddEntry(const char* text, std::unique_ptr<TSFListData> data)
{
    std::string shown;
    PlainEntryText(text, data.get(), true, shown);
    addItem(QString::fromLocal8Bit(shown.c_str()));
}
