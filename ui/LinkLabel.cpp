/*
 * Makes a QLabel clickable by emitting clicked() from its mouse and key handlers; its text is
 * shown literally, never as markup.
 */
#include "ui/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

TLinkLabel::TLinkLabel(const QString& text, bool underlined, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (underlined) {
        QFont underlinedFont = font();
        underlinedFont.setUnderline(true);
        setFont(underlinedFont);
        QPalette blue = palette();
        blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
        setPalette(blue);
    }
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TLinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Kept from the base class, which would let the key travel on to the dialog and its
        // default button.
        emit clicked();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}
