#pragma once
// A label that works as a link: hand cursor, reachable with Tab, and activated by a click or
// by Enter or Space while it has the focus. Styled as a link (blue and underlined) on request.

#include <QLabel>

class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    // `underlined`: blue and underlined, as a web link; otherwise the label keeps its look.
    TLinkLabel(const QString& text, bool underlined, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
