#pragma once
// Paints the rows of the output list with DrawEntry, from the model's entries directly.

#include <QAbstractItemDelegate>

#include "outlist/EntryPainter.h"

class TOutputListDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // `style` belongs to the view and outlives the delegate.
    explicit TOutputListDelegate(const TEntryPaintStyle& style, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TEntryPaintStyle& style;
};
