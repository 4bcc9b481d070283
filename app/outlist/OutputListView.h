#pragma once
// The output list on screen: one row per entry, all rows of the same height, painted by
// TOutputListDelegate. Scrolling goes by whole rows, so a list of millions of entries needs no
// memory per row in the view and a batch of new rows costs the same whatever the list's length.
// A click copies the entry's file name to the clipboard; when the application is idle the view
// updates its horizontal extent and the label above it.

#include <string>

#include <QAbstractItemView>
#include <QPointer>
#include <QTimer>

#include "outlist/EntryPainter.h"
#include "outlist/ListAppearance.h"

class QLabel;
class TOutputListModel;
class TOutputListDelegate;

class TOutputListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit TOutputListView(QWidget* parent = nullptr);
    ~TOutputListView() override;

    // The model must be a TOutputListModel.
    void setModel(QAbstractItemModel* model) override;
    TOutputListModel* ListModel() const;

    void SetAppearance(const TListAppearance& appearance);
    const TListAppearance& Appearance() const { return appearance; }
    const TEntryPaintStyle& PaintStyle() const { return style; }

    // The line-number column: the width of "9999999" plus 3 while a run goes on, then the
    // width of the largest number listed plus 3; 0 while line numbers are suppressed.
    int DefaultLineNoWidth() const { return defaultLineNoWidth; }
    int LineNoTextWidth() const { return lineNoTextWidth; }
    int LineNoWidth() const { return style.lineNoWidth; }
    int MeasureLineNoWidth(int maxLineNo) const;
    void BeginRun(bool suppressLineNos);
    void EndRun(int maxLineNo, bool suppressLineNos);
    void SetSuppressLineNos(bool suppress);

    int RowHeight() const { return rowHeight; }
    int TopIndex() const;
    void SetTopIndex(int row);
    // Rows that fit the list, less one (as the idle update last measured them).
    int VisibleLines() const { return visibleLines; }
    void ScrollToEnd();

    // A click on a row: forgets the located match and copies the entry's file name.
    void OnLineListClick(int row);
    // Puts the name of the entry's file on the clipboard and returns it (empty: nothing copied).
    std::string CopyEntryFileName(int row);
    // Finds the first highlighted span the editor should select (for a double click): in the
    // line itself after a plain search, in the rewritten line below it after a replacement run.
    // Beeps when there is none. Does nothing while matchLength is positive.
    void LocateFirstMatch(int row);
    int matchColumn = 0;
    int matchLength = 0;

    // The label above the list ("Line", "Output" or the top entry's file).
    void SetLabel(QLabel* label);
    // What the application does when idle: visible lines, horizontal extent, label.
    void UpdateOnIdle();
    int HorizontalExtent() const { return horizontalExtent; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    // However small its window, the list keeps room for this many whole rows.
    static constexpr int kMinimumRows = 10;
    QSize minimumSizeHint() const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;

private:
    int RowCount() const;
    int PageRows() const;
    void ScheduleIdleUpdate();
    void UpdateLabel();

    TListAppearance appearance;
    TEntryPaintStyle style;
    TOutputListDelegate* delegate;
    QPointer<QLabel> label;
    QTimer idleTimer;
    bool suppressLineNos = false;
    int rowHeight = 16;
    int defaultLineNoWidth = 0;
    int lineNoTextWidth = 0;
    int visibleLines = 0;
    int horizontalExtent = 10;
};
