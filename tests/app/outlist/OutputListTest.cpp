#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>

#include "MessageRecorder.h"
#include "outlist/OutputListModel.h"
#include "outlist/OutputListView.h"
#include "run/SearchRun.h"
#include "TempDir.h"

namespace {

using namespace std::string_literals;

// Lets pending events through at every dispatch point, as the window does.
class EventHost : public TSearchHost {
public:
    void DispatchPending(DispatchPoint) override
    {
        ++dispatches;
        QApplication::processEvents();
    }
    int dispatches = 0;
};

class OutputListTest : public ::testing::Test {
protected:
    OutputListTest()
    {
        model.AttachRun(&run, &seek);
        view.setModel(&model);
        view.SetLabel(&label);
        view.resize(600, 300);
        view.show();
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            inserts.emplace_back(first, last);
        });
    }

    void Run(const std::string& text, const std::string& start, std::uint32_t options = 0)
    {
        TSearchRequest request{text, "*.txt", start, options};
        inserts.clear();
        view.BeginRun(options & SuppressLineNos);
        run.RunSearch(request, seek, 0, false);
        view.EndRun(run.maxLineNo, options & SuppressLineNos);
        view.UpdateOnIdle();
    }

    void Click(int row)
    {
        QPoint at = view.visualRect(model.index(row, 0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QApplication::sendEvent(view.viewport(), &release);
    }

    TempDir dir;
    MessageRecorder boxes;
    TOutputListModel model;
    EventHost host;
    TSearchRun run{model, host};
    TSFTextSeek seek{run};
    TOutputListView view;
    QLabel label;
    std::vector<std::pair<int, int>> inserts;
};

TEST_F(OutputListTest, RowsArriveInOneInsertPerDispatchPoint)
{
    std::string lines;
    for (int i = 0; i < 600; ++i)
        lines += "a needle here\n";
    for (int f = 0; f < 3; ++f)
        dir.Write("f" + std::to_string(f) + ".txt", lines);
    Run("needle", dir.Path());

    ASSERT_EQ(model.rowCount(), 3 * 601 + 2);
    // The batches follow each other without gaps and cover every row once.
    int next = 0;
    for (auto [first, last] : inserts) {
        EXPECT_EQ(first, next);
        EXPECT_GE(last, first);
        next = last + 1;
    }
    EXPECT_EQ(next, model.rowCount());
    EXPECT_LE(inserts.size(), static_cast<std::size_t>(host.dispatches) + 1);
    EXPECT_GT(inserts.size(), 3u);   // the rows of a long file come in several batches
    EXPECT_LT(inserts.size(), 30u);  // and never one by one
}

TEST_F(OutputListTest, ClicksCopyTheFileNameAndTheLabelFollowsTheTopRow)
{
    dir.Write("a.txt", "x\nint a;\tint b;\n");
    dir.Write("b.txt", "int\n");
    Run("int", dir.Path());
    // Each file: its location and one match; then a blank line and the summary.
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(label.text().toStdString(), "Line");
    std::string first = model.EntryFileName(1);
    std::string second = model.EntryFileName(3);
    EXPECT_EQ(std::string(model.EntryText(0).substr(1)), first + " (ascii, Unix)");
    EXPECT_NE(first, second);

    QApplication::clipboard()->setText(QStringLiteral("before"));
    Click(5);  // the summary copies nothing
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
    Click(0);  // a location line copies the name of its file from the line below it
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), first);
    Click(3);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), second);

    view.resize(600, view.RowHeight() * 3 + view.height() - view.viewport()->height());
    view.SetTopIndex(1);
    view.UpdateOnIdle();
    EXPECT_EQ(view.TopIndex(), 1);
    EXPECT_EQ(label.text().toStdString(), "Line   (" + first + ")");
    view.SetSuppressLineNos(true);
    view.UpdateOnIdle();
    EXPECT_EQ(label.text().toStdString(), "(" + first + ")");
    EXPECT_EQ(view.LineNoWidth(), 0);
    view.SetSuppressLineNos(false);
    // After the run the number column is as wide as the largest number listed.
    EXPECT_EQ(view.LineNoWidth(), view.MeasureLineNoWidth(2));
    EXPECT_LT(view.LineNoWidth(), view.DefaultLineNoWidth());
    EXPECT_GT(view.HorizontalExtent(), 10);

    model.ClearEntries();
    view.SetSuppressLineNos(true);
    view.UpdateOnIdle();
    EXPECT_EQ(label.text().toStdString(), "Output");
}

TEST_F(OutputListTest, FileNamesOnlyLocationsCarryTheirFile)
{
    std::string a = dir.Write("a.txt", "hit\nhit\n");
    Run("hit", dir.Path(), FilenameOnly);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(view.CopyEntryFileName(0), a);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), a);
}

TEST_F(OutputListTest, FirstMatchIsLocatedInLineColumns)
{
    // A line with its own byte 3 before the match, after the format check's first block.
    dir.Write("a.txt", std::string(200, '-') + "\nab\x03" "cd needle ef\x04gh\n");
    Run("needle", dir.Path(), AsciiOnly);
    ASSERT_EQ(model.EntryKind(1), ekMatch);
    view.LocateFirstMatch(1);
    EXPECT_EQ(view.matchColumn, 6);
    EXPECT_EQ(view.matchLength, 6);
    view.OnLineListClick(1);
    EXPECT_EQ(view.matchLength, 0);
    view.LocateFirstMatch(0);  // a location line: nothing to locate
    EXPECT_EQ(view.matchLength, 0);
}

TEST(OutputArena, KeepsLongEntriesWholeInLittleMoreThanTheirBytes)
{
    TOutputArena arena;
    std::string path = "\x06" + std::string(4000, 'p');
    std::string line = "\x02";
    for (int i = 0; i < 50; ++i)
        line += "\x03" "m\x04";
    line += std::string(8191 - 150, 'l');
    std::string message = "\x05" + std::string(8191, 'e');
    std::string huge = "\x02" + std::string(3 << 20, 'h');  // larger than a block
    TSFListData data{7, 1, 8};
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i) {
        texts.push_back(i % 4 == 0 ? path : i % 4 == 1 ? line : i % 4 == 2 ? message : "\x02short");
        arena.Append(texts.back(), i % 2 ? &data : nullptr);
    }
    texts.push_back(huge);
    arena.Append(huge, &data);
    ASSERT_EQ(arena.Size(), texts.size());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(arena.Text(i), texts[i]) << i;
        EXPECT_EQ(arena.Data(i) != nullptr, i % 2 == 1 || i == 1000) << i;
        bytes += texts[i].size();
    }
    EXPECT_EQ(arena.Data(1)->lineNo, 7);
    EXPECT_EQ(arena.TextBytes(), bytes);
    // Full blocks give back their unused room (but for the rest of a page): beyond the texts
    // only the records (24 bytes an entry, in blocks of 3 MiB) and the last text block's free
    // room (of 4 MiB) are held.
    EXPECT_LE(arena.BytesHeld(), bytes + (3u << 20) + (4u << 20) + 16 * 4096);

    // A million short entries stay within their bytes and 32 bytes each.
    arena.Clear();
    EXPECT_EQ(arena.Size(), 0u);
    std::string entry = "\x02" + std::string(40, 'x');
    for (int i = 0; i < 1000000; ++i)
        arena.Append(entry, &data);
    EXPECT_LE(arena.BytesHeld(), arena.TextBytes() + 32u * arena.Size());
}

}  // namespace
