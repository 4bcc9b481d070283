/*
 * Draws one row of the output list by passing the model's stored bytes and line data to DrawEntry,
 * without going through the model's display role. The style is held by reference, so a change made
 * by the view shows at the next paint.
 */
#include "outlist/OutputListDelegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "outlist/OutputListModel.h"

TOutputListDelegate::TOutputListDelegate(const TEntryPaintStyle& paintStyle, QObject* parent)
    : QAbstractItemDelegate(parent), style(paintStyle)
{
}

void TOutputListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A null or foreign model casts to null, and the row test keeps EntryText within the stored
    // entries.
    const auto* model = qobject_cast<const TOutputListModel*>(index.model());
    if (!model || index.row() >= model->EntryCount())
        return;
    DrawEntry(*painter, option.rect, model->EntryText(index.row()), model->EntryData(index.row()),
              option.state & QStyle::State_Selected, style);
}

QSize TOutputListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), QFontMetrics(style.textFont).height()};
}
