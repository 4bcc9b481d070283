/*
 * Feeds the views from an arena that a search run fills. AddEntry only stores; PublishEntries
 * later turns what has gathered into rows, so the stored count can run ahead of the row count.
 * File names are looked up in the run's current seek, which is reached by pointer and may be
 * absent.
 */
#include "outlist/OutputListModel.h"

#include "outlist/EntryPainter.h"

TOutputListModel::TOutputListModel(QObject* parent) : QAbstractListModel(parent) {}

void TOutputListModel::AttachRun(const TSearchRun* searchRun, const TGrepTextSeek* windowSeek)
{
    run = searchRun;
    ownSeek = windowSeek;
}

void TOutputListModel::ClearEntries()
{
    beginResetModel();
    arena.Clear();
    published = 0;
    endResetModel();
}

void TOutputListModel::AddEntry(std::string_view text, const TSFListData* data)
{
    arena.Append(text, data);
}

void TOutputListModel::PublishEntries()
{
    int stored = EntryCount();
    if (stored <= published)
        return;
    // With 10 rows published and 14 stored, rows 10 to 13 are announced. The published count
    // changes between the two calls, as Qt expects the new row count only after the begin call.
    beginInsertRows(QModelIndex(), published, stored - 1);
    published = stored;
    endInsertRows();
}

int TOutputListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : published;
}

QVariant TOutputListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= published)
        return {};
    std::string plain;
    PlainEntryText(EntryText(index.row()), EntryData(index.row()), true, plain);
    return DecodeEntryBytes(plain);
}

const std::string* TOutputListModel::FileName(int fileIndex) const
{
    const TGrepTextSeek* seek = run ? run->currentSeek : nullptr;
    if (!seek || fileIndex < 0 || static_cast<std::size_t>(fileIndex) >= seek->fileList.size())
        return nullptr;
    return &seek->fileList[static_cast<std::size_t>(fileIndex)];
}

std::string TOutputListModel::EntryFileName(int row) const
{
    if (row < 0 || row >= EntryCount())
        return {};
    char kind = EntryKind(row);
    int dataRow = row;
    if (kind == ekLocation) {
        // The name comes from the line below, which may not have been stored yet; the later range
        // test then gives an empty name.
        if (!FilenameOnlyList())
            dataRow = row + 1;
    } else if (!IsLineEntry(kind)) {
        return {};
    }
    if (dataRow >= EntryCount())
        return {};
    const TSFListData* data = EntryData(dataRow);
    const std::string* name = data ? FileName(data->fileIndex) : nullptr;
    return name ? *name : std::string();
}

bool TOutputListModel::FilenameOnlyList() const
{
    return run && run->currentSeek && (run->currentSeek->options & FilenameOnly);
}

bool TOutputListModel::PlainSearch() const
{
    // With no run or seek attached the list counts as a plain search.
    return !run || !run->currentSeek || run->currentSeek == ownSeek;
}
