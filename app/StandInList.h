#pragma once
// A plain list that holds the run's entries until the owner-drawn output list takes its place.

#include <QListWidget>

#include "SearchRun.h"

class TStandInList : public QListWidget, public TOutputSink {
public:
    explicit TStandInList(QWidget* parent = nullptr) : QListWidget(parent) {}
    void ClearEntries() override;
    void AddEntry(const char* text, std::unique_ptr<TSFListData> data) override;
    bool Empty() const override { return count() == 0; }
    void ScrollToEnd() override { scrollToBottom(); }
    // Flushes what the run added since the last dispatch point.
    void Flush() {}
};
