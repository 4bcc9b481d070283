#pragma once
// The output list's entries as a Qt list model, and the search run's sink. Entries are kept in a
// TOutputArena; rows reach the views in batches: what the run stores becomes rows when it
// publishes them (once per dispatch point), with one insert notification for the batch.

#include <string>
#include <string_view>

#include <QAbstractListModel>

#include "outlist/OutputArena.h"
#include "run/SearchRun.h"

class TOutputListModel : public QAbstractListModel, public TOutputSink {
    Q_OBJECT
public:
    explicit TOutputListModel(QObject* parent = nullptr);

    // The run whose current seek's file list the entries refer to, and the window's own text
    // seek (a list filled with any other seek comes from a replacement run).
    void AttachRun(const TSearchRun* run, const TGrepTextSeek* ownSeek);

    void ClearEntries() override;
    void AddEntry(std::string_view text, const TSFListData* data) override;
    void PublishEntries() override;
    bool Empty() const override { return arena.Size() == 0; }
    void ScrollToEnd() override { emit scrollToEndRequested(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display role gives the entry as the plain-text output writes it.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Every stored entry, also those not yet published as rows.
    int EntryCount() const { return static_cast<int>(arena.Size()); }
    std::string_view EntryText(int row) const { return arena.Text(static_cast<std::size_t>(row)); }
    const TSFListData* EntryData(int row) const { return arena.Data(static_cast<std::size_t>(row)); }
    char EntryKind(int row) const { return arena.Kind(static_cast<std::size_t>(row)); }

    // The name at `fileIndex` in the current seek's file list, or null.
    const std::string* FileName(int fileIndex) const;
    // The name of the file an entry belongs to: a line's own, a location line's from the line
    // below it (from itself in a file-names-only list); empty for notices and errors.
    std::string EntryFileName(int row) const;
    // Whether the list was filled in file-names-only mode, and by the window's own seek.
    bool FilenameOnlyList() const;
    bool PlainSearch() const;

    const TOutputArena& Entries() const { return arena; }

signals:
    void scrollToEndRequested();

private:
    TOutputArena arena;
    int published = 0;
    const TSearchRun* run = nullptr;
    const TGrepTextSeek* ownSeek = nullptr;
};
