/*
 * Shows the output list in rows of one height, with a vertical scroll bar that counts rows and a
 * horizontal one that counts pixels. Scrolling, resizing, new rows and new settings start a
 * zero-length timer; UpdateOnIdle then measures the rows in view for the horizontal range and
 * refreshes the label, once for many changes. The row height set in SetAppearance underlies all
 * positions, and updateGeometries has to run after a change of row count or row height before the
 * scroll bar is moved. A click or a cursor move by key copies the entry's file name and forgets
 * the last match.
 */
#include "outlist/OutputListView.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include "output/MarkedText.h"
#include "outlist/OutputListDelegate.h"
#include "outlist/OutputListModel.h"

TOutputListView::TOutputListView(QWidget* parent)
    : QAbstractItemView(parent), delegate(new TOutputListDelegate(style, this))
{
    setObjectName(QStringLiteral("LineList"));
    setItemDelegate(delegate);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    idleTimer.setSingleShot(true);
    idleTimer.setInterval(0);
    connect(&idleTimer, &QTimer::timeout, this, &TOutputListView::UpdateOnIdle);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { OnLineListClick(index.row()); });
    SetAppearance(TListAppearance{});
    // Set after SetAppearance, which measures the default width but keeps the style's old one.
    lineNoTextWidth = defaultLineNoWidth;
    style.lineNoWidth = defaultLineNoWidth;
}

TOutputListView::~TOutputListView() = default;

void TOutputListView::setModel(QAbstractItemModel* model)
{
    QAbstractItemView::setModel(model);
    if (auto* list = qobject_cast<TOutputListModel*>(model))
        connect(list, &TOutputListModel::scrollToEndRequested, this, &TOutputListView::ScrollToEnd);
    updateGeometries();
    ScheduleIdleUpdate();
}

TOutputListModel* TOutputListView::ListModel() const
{
    return qobject_cast<TOutputListModel*>(model());
}

void TOutputListView::SetAppearance(const TListAppearance& newAppearance)
{
    appearance = newAppearance;
    // MakePaintStyle builds a whole new style, so the line number width, which belongs to the run
    // and not to the appearance, is carried over.
    int lineNoWidth = style.lineNoWidth;
    style = MakePaintStyle(appearance, palette(), viewport());
    style.lineNoWidth = lineNoWidth;
    setFont(appearance.font);
    QFontMetrics metrics(appearance.font, viewport());
    // The row height follows the font's stored height; it never cuts a glyph of a font whose
    // line spacing is wider than that.
    rowHeight = std::max({1, metrics.height(), ItemHeightFromFont(FontHeightValue(appearance.font), appearance.font.bold())});
    defaultLineNoWidth = metrics.horizontalAdvance(QStringLiteral("9999999")) + 3;
    updateGeometry();
    updateGeometries();
    viewport()->update();
    ScheduleIdleUpdate();
}

int TOutputListView::MeasureLineNoWidth(int maxLineNo) const
{
    return QFontMetrics(appearance.font, viewport()).horizontalAdvance(QString::number(maxLineNo)) + 3;
}

// The greatest line number is not known until EndRun, so the column takes the width of seven nines
// for the time being.
void TOutputListView::BeginRun(bool suppress)
{
    suppressLineNos = suppress;
    style.lineNoWidth = suppress ? 0 : defaultLineNoWidth;
    viewport()->update();
}

void TOutputListView::EndRun(int maxLineNo, bool suppress)
{
    suppressLineNos = suppress;
    // Measured even when the numbers are hidden, so that SetSuppressLineNos can bring the column
    // back without another run.
    lineNoTextWidth = MeasureLineNoWidth(maxLineNo);
    style.lineNoWidth = suppress ? 0 : lineNoTextWidth;
    viewport()->update();
    ScheduleIdleUpdate();
}

void TOutputListView::SetSuppressLineNos(bool suppress)
{
    suppressLineNos = suppress;
    style.lineNoWidth = suppress ? 0 : lineNoTextWidth;
    viewport()->update();
    ScheduleIdleUpdate();
}

QSize TOutputListView::minimumSizeHint() const
{
    // The horizontal scroll bar comes and goes with the lines shown: room is kept for it.
    const int height = kMinimumRows * rowHeight + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
    return {QAbstractItemView::minimumSizeHint().width(), height};
}

int TOutputListView::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}

int TOutputListView::PageRows() const
{
    return std::max(1, viewport()->height() / rowHeight);
}

int TOutputListView::TopIndex() const
{
    return verticalScrollBar()->value();
}

void TOutputListView::SetTopIndex(int row)
{
    verticalScrollBar()->setValue(std::max(0, row));
}

void TOutputListView::ScrollToEnd()
{
    // The range must include the new rows first, as the scroll bar cuts a value to its range. 100
    // rows with 10 to a page put row 90 on top.
    updateGeometries();
    SetTopIndex(RowCount() - PageRows());
}

// Clearing the match makes the next LocateFirstMatch search the newly chosen row; it does nothing
// while matchLength is above 0.
void TOutputListView::OnLineListClick(int row)
{
    matchColumn = 0;
    matchLength = 0;
    CopyEntryFileName(row);
}

std::string TOutputListView::CopyEntryFileName(int row)
{
    TOutputListModel* list = ListModel();
    std::string name = list ? list->EntryFileName(row) : std::string();
    if (!name.empty())
        QApplication::clipboard()->setText(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
    return name;
}

// Leaves the place of an entry's first highlight in matchColumn and matchLength. A plain search
// looks in the match line itself; after a replacement run a match line leads to the replacement
// line below it, and a replacement line is used directly. Other kinds only beep.
void TOutputListView::LocateFirstMatch(int row)
{
    TOutputListModel* list = ListModel();
    if (matchLength > 0 || !list || row < 0 || row >= list->EntryCount())
        return;
    char expected = ekReplacement;
    int used = row;
    if (list->EntryKind(row) == ekMatch) {
        if (list->PlainSearch())
            expected = ekMatch;
        else
            used = row + 1;
    }
    if (used >= list->EntryCount() || list->EntryKind(used) != expected) {
        QApplication::beep();
        return;
    }
    std::size_t column = 0, length = 0;
    HighlightFound found = FindFirstHighlight(list->EntryText(used).substr(1), column, length);
    if (found != HighlightFound::None)
        matchColumn = static_cast<int>(column);
    // A highlight that is found but not complete sets the column, beeps and leaves the length as
    // it was, so a later call searches again.
    if (found == HighlightFound::Complete)
        matchLength = static_cast<int>(length);
    else
        QApplication::beep();
}

void TOutputListView::SetLabel(QLabel* listLabel)
{
    label = listLabel;
    UpdateLabel();
}

void TOutputListView::ScheduleIdleUpdate()
{
    if (!idleTimer.isActive())
        idleTimer.start();
}

void TOutputListView::UpdateOnIdle()
{
    visibleLines = viewport()->height() / rowHeight - 1;
    TOutputListModel* list = ListModel();
    int widest = 0;
    if (list) {
        int top = TopIndex();
        // Only rows in view are measured, so the horizontal range follows what is shown and a long
        // list costs no more than a short one.
        int end = std::min(RowCount(), top + std::max(visibleLines, 1));
        for (int row = top; row < end; ++row)
            widest = std::max(widest, EntryWidth(list->EntryText(row), list->EntryData(row), style, viewport()));
    }
    if (widest + 10 != horizontalExtent) {
        horizontalExtent = widest + 10;
        updateGeometries();
    }
    UpdateLabel();
}

void TOutputListView::UpdateLabel()
{
    if (!label)
        return;
    TOutputListModel* list = ListModel();
    int top = TopIndex();
    if (!list || top >= RowCount() || !IsLineEntry(list->EntryKind(top))) {
        label->setText(suppressLineNos ? QStringLiteral("Output") : QStringLiteral("Line"));
        return;
    }
    const TSFListData* data = list->EntryData(top);
    if (!data)
        return;
    const std::string* name = list->FileName(data->fileIndex);
    QString file = name ? QFile::decodeName(QByteArray(name->data(), static_cast<qsizetype>(name->size()))) : QString();
    label->setText((suppressLineNos ? QString() : QStringLiteral("Line   ")) + "(" + file + ")");
}

QRect TOutputListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    int offset = horizontalOffset();
    // With rows of 20, top row 5 and an offset of 30, row 7 lies at x -30, y 40. The width grows
    // by the offset so that the right edge stays at the viewport's.
    return {-offset, (index.row() - TopIndex()) * rowHeight, viewport()->width() + offset, rowHeight};
}

void TOutputListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    int row = index.row();
    int top = TopIndex();
    int page = PageRows();
    switch (hint) {
    case PositionAtTop:
        SetTopIndex(row);
        break;
    case PositionAtBottom:
        SetTopIndex(row - page + 1);
        break;
    case PositionAtCenter:
        SetTopIndex(row - page / 2);
        break;
    // With row 5 on top and 10 to a page, rows 5 to 14 are in view; row 15 moves the top to 6,
    // just enough to show it.
    case EnsureVisible:
        if (row < top)
            SetTopIndex(row);
        else if (row >= top + page)
            SetTopIndex(row - page + 1);
        break;
    }
}

QModelIndex TOutputListView::indexAt(const QPoint& point) const
{
    // A negative y is refused because the division rounds toward zero: -5 / 20 is 0 and would hit
    // the top row.
    if (!model() || point.y() < 0)
        return {};
    int row = TopIndex() + point.y() / rowHeight;
    return row < RowCount() ? model()->index(row, 0) : QModelIndex();
}

QModelIndex TOutputListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    int rows = RowCount();
    if (rows == 0)
        return {};
    // Without a current row -1 is the start, so moving down reaches row 0; the clamp at the end
    // holds every move inside the list.
    int row = currentIndex().isValid() ? currentIndex().row() : -1;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = row < 0 ? 0 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        row += 1;
        break;
    case MovePageUp:
        row -= PageRows();
        break;
    case MovePageDown:
        row += PageRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    default:
        return currentIndex();
    }
    return model()->index(std::clamp(row, 0, rows - 1), 0);
}

int TOutputListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int TOutputListView::verticalOffset() const
{
    return TopIndex() * rowHeight;
}

void TOutputListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    QModelIndex first = indexAt(rect.normalized().topLeft());
    if (!first.isValid())
        return;
    QModelIndex last = indexAt(rect.normalized().bottomLeft());
    selectionModel()->select(QItemSelection(first, last.isValid() ? last : first), flags);
}

QRegion TOutputListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    int top = TopIndex();
    // One row past the page is included for the partly visible row at the bottom.
    int bottom = top + PageRows() + 1;
    for (const QItemSelectionRange& range : selection) {
        int from = std::max(range.top(), top);
        int to = std::min(range.bottom(), bottom);
        if (from <= to)
            region += QRect(0, (from - top) * rowHeight, viewport()->width(), (to - from + 1) * rowHeight);
    }
    return region;
}

void TOutputListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), style.background);
    if (!model())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = RowCount();
    const int top = TopIndex();
    // With rows of 20 and row 5 on top, an area from y 45 to 104 needs rows 7 to 10. An empty list
    // makes the last row -1 and skips the loop.
    const int first = top + event->rect().top() / rowHeight;
    const int last = std::min(rows - 1, top + event->rect().bottom() / rowHeight);
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        QModelIndex index = model()->index(row, 0);
        option.rect = visualRect(index);
        option.state = QStyle::State_Enabled;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        delegate->paint(&painter, option, index);
        if (index == current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = QRect(0, option.rect.top(), viewport()->width(), rowHeight);
            focus.backgroundColor = style.background;
            // The member named style hides QWidget::style(), so the call names the class.
            QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void TOutputListView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
    ScheduleIdleUpdate();
}

void TOutputListView::keyPressEvent(QKeyEvent* event)
{
    // Comparing the current row before and after makes a key that moves it act like a click, while
    // a key that does not move it has no such effect.
    QModelIndex before = currentIndex();
    QAbstractItemView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        OnLineListClick(currentIndex().row());
}

void TOutputListView::updateGeometries()
{
    QScrollBar* vertical = verticalScrollBar();
    int page = PageRows();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    vertical->setRange(0, std::max(0, RowCount() - page));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(std::max(1, style.tabWidth / 5));
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, std::max(0, horizontalExtent - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

void TOutputListView::scrollContentsBy(int, int)
{
    // The deltas are not used: the whole viewport is painted again from the new scroll values. The
    // label and the widest row depend on the top row, hence the idle update.
    viewport()->update();
    ScheduleIdleUpdate();
}

void TOutputListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    int top = TopIndex();
    // With row 5 on top and 10 to a page, a batch that starts at row 16 or later is out of sight
    // and needs no repaint, which matters while a run adds rows below.
    if (start < top + PageRows() + 1 && end >= top)
        viewport()->update();
    ScheduleIdleUpdate();
}

void TOutputListView::reset()
{
    QAbstractItemView::reset();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateGeometries();
    viewport()->update();
    ScheduleIdleUpdate();
}
