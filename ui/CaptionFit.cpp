/*
 * Measures the room a caption needs in a title bar and, through an event filter on the window,
 * raises the window's width to it whenever the window is shown or laid out again.
 */
#include "ui/CaptionFit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QWidget>

namespace {

class CaptionWidener : public QObject {
public:
    CaptionWidener(QWidget* window, int width) : QObject(window), window(window), width(width)
    {
        window->installEventFilter(this);
        Widen();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
            // A layout that fixes the window's size does so now, before the window is widened.
            if (QLayout* layout = window->layout())
                layout->activate();
            Widen();
        }
        return false;
    }

private:
    void Widen()
    {
        // Equal limits mean a fixed width, which is raised as a fixed one so that the user still
        // cannot resize the window.
        if (window->minimumWidth() == window->maximumWidth()) {
            if (window->width() < width)
                window->setFixedWidth(width);
        } else if (window->minimumWidth() < width) {
            window->setMinimumWidth(width);
        }
    }

    QWidget* window;
    int width;
};

}  // namespace

int CaptionWidth(const QWidget* window, const QString& caption)
{
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // A font height of 16 gives 24 pixels a button, so 96 for the four places.
    const int button = metrics.height() + 8;
    return metrics.horizontalAdvance(caption) + 4 * button + 2 * metrics.averageCharWidth();
}

void FitCaption(QWidget* window)
{
    // The window is the widener's parent and deletes it.
    new CaptionWidener(window, CaptionWidth(window, window->windowTitle()));
}
