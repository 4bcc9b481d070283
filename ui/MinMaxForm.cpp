/*
 * Wraps a main window around a stored placement and a two-panel status bar. The first
 * setVisible(true) calls RestorePlacement, which loads the placement, settles it with the start-up
 * show command and applies it; the destructor reads the window's state back and writes it. The
 * existence of `placement` marks that the restore has happened, and both ends rely on it. Status
 * texts, hints and resizing all meet in the panels, whose split follows rightPanelWidth.
 */
#include "ui/MinMaxForm.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {

// Shared by all forms and read at the moment a form restores its placement, so a later change does
// not affect that form.
std::uint32_t startupShowCommand = SW_SHOWDEFAULT;

// A status panel whose width the form decides: it asks for a set width and can be squeezed to
// nothing when the window gets narrow, so that it never holds the window wide.
class StatusPanelLabel : public QLabel {
public:
    explicit StatusPanelLabel(QWidget* parent) : QLabel(parent) {}

    void SetPreferredWidth(int width)
    {
        if (width == preferredWidth)
            return;
        preferredWidth = width;
        updateGeometry();
    }
    QSize sizeHint() const override { return {preferredWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int preferredWidth = 0;
};

}  // namespace

TMinMaxForm::TMinMaxForm(QWidget* owner, int reservedWidth, const char* keyName)
    : QMainWindow(owner), placementWindow(this), keyName(keyName ? keyName : ""), hasKey(keyName != nullptr)
{
    setWindowTitle(QStringLiteral("Persistent Window Placement"));
    rightPanelWidth = reservedWidth;
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->setMinimumHeight(QFontMetrics(font()).height() + 6);
    for (int i = 0; i < 2; ++i) {
        panels[i] = new StatusPanelLabel(bar);
        panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels[i]->setTextFormat(Qt::PlainText);
        // The index doubles as the stretch factor: panel 0 gets 0 and keeps its preferred width,
        // panel 1 gets 1 and takes the rest.
        bar->addWidget(panels[i], i);
    }
    StatusBarResize();
}

TMinMaxForm::~TMinMaxForm()
{
    // Done in the destructor's body, while the window and the placement members still exist.
    StoreOnDestruction();
}

void TMinMaxForm::SetStartupShowCommand(std::uint32_t showCmd)
{
    startupShowCommand = showCmd;
}

std::uint32_t TMinMaxForm::StartupShowCommand()
{
    return startupShowCommand;
}

void TMinMaxForm::RestorePlacement()
{
    if (placement)
        return;
    // A window nobody has sized takes its natural size now, before the placement looks at it.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    // Created even without a key, so that the restore counts as done and is not tried at every
    // show.
    placement.emplace(&placementWindow, hasKey ? keyName.c_str() : nullptr);
    if (!hasKey)
        return;
    const std::uint32_t stored = placement->showCmd;
    std::uint32_t cmd = startupShowCommand;
    if (cmd == SW_SHOWDEFAULT)
        cmd = stored;
    // Example: stored SW_SHOWMAXIMIZED, started with SW_SHOWMINIMIZED. The flag is set, the Qt
    // state becomes minimised plus maximised, the placement is applied with SW_HIDE, and
    // maximizeOnRestore makes the first restore maximise the window.
    if (IsMinimizedShowCommand(cmd)) {
        // Start as a task-bar entry only; a window left maximised opens maximised again.
        if (stored == SW_SHOWMAXIMIZED)
            placement->flags |= WPF_RESTORETOMAXIMIZED;
        Qt::WindowStates state = Qt::WindowMinimized;
        if (placement->flags & WPF_RESTORETOMAXIMIZED)
            state |= Qt::WindowMaximized;
        setWindowState(state);
        cmd = SW_HIDE;
    }
    placement->showCmd = cmd;
    placement->Apply();
    if (placement->flags & WPF_RESTORETOMAXIMIZED)
        maximizeOnRestore = true;
}

void TMinMaxForm::setVisible(bool visible)
{
    if (visible && !placement)
        RestorePlacement();
    QMainWindow::setVisible(visible);
}

void TMinMaxForm::StoreOnDestruction()
{
    // No placement means the window was never restored or shown, so there is nothing worth
    // keeping.
    if (!placement || placement->saved)
        return;
    placement->ReadCurrent();
    if (windowState() & Qt::WindowMinimized) {
        placement->showCmd = SW_MINIMIZE;
        if (windowState() & Qt::WindowMaximized)
            placement->flags |= WPF_RESTORETOMAXIMIZED;
    }
    placement->Write();
}

void TMinMaxForm::SetStatusText(const char* text, int panel)
{
    SetStatusText(text ? QString::fromLocal8Bit(text) : QString(), panel);
}

void TMinMaxForm::SetStatusText(const QString& text, int panel)
{
    if (panel < 0 || panel > 1)
        return;
    const QString shown = text.isEmpty() ? QString() : QStringLiteral("  ") + text;
    if (panel > 0) {
        // A text 100 pixels wide reserves 108, which leaves panel 0 with 692 of an 800 pixel
        // window.
        rightPanelWidth = (shown.isEmpty() ? 0 : panels[panel]->fontMetrics().horizontalAdvance(shown)) + 8;
        StatusBarResize();
    }
    panels[panel]->setText(shown);
    panels[panel]->repaint();
}

QString TMinMaxForm::StatusText(int panel) const
{
    // An index out of range is clamped here, so 5 reads panel 1, whereas SetStatusText ignores it.
    return panels[std::clamp(panel, 0, 1)]->text();
}

QLabel* TMinMaxForm::StatusPanel(int panel) const
{
    return panels[std::clamp(panel, 0, 1)];
}

QStatusBar* TMinMaxForm::StatusBar() const
{
    return statusBar();
}

void TMinMaxForm::StatusBarResize()
{
    // The cast holds because the constructor puts only StatusPanelLabel objects into `panels`.
    static_cast<StatusPanelLabel*>(panels[0])->SetPreferredWidth(std::max(0, width() - rightPanelWidth));
}

bool TMinMaxForm::event(QEvent* event)
{
    // The long part of the hint under the mouse goes to panel 0 as it is.
    if (event->type() == QEvent::StatusTip) {
        panels[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        // Ends here, because QMainWindow would show the tip as a temporary status bar message that
        // hides the panels.
        return true;
    }
    return QMainWindow::event(event);
}

void TMinMaxForm::changeEvent(QEvent* event)
{
    // Empties panel 0 when another window becomes active, so that no old hint stays behind.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        SetStatusText(nullptr, 0);
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool restored = (change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized);
        if (restored && maximizeOnRestore) {
            // Cleared before the state is set, since that call causes another state change that
            // comes back to this handler.
            maximizeOnRestore = false;
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    }
    QMainWindow::changeEvent(event);
}

void TMinMaxForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StatusBarResize();
}
