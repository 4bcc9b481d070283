#pragma once
// The base of the main windows (the program's main window, the built-in editor's window):
// a QMainWindow that comes back where the user left it, minimised and maximised state
// included, with a status bar of two panels that shows the long hint of the control under the
// mouse in panel 0.
//
// A derived window builds its controls in its constructor (central widget, menus, tool bars),
// gives them hints with SetHint (ui/Hints.h) and simply shows itself: the kept placement is
// applied just before the window is first shown (or earlier, by RestorePlacement()), and
// stored again when the form is destroyed. A form that was never shown stores nothing.

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "settings/WindowPlacement.h"
#include "ui/QtPlacementWindow.h"

class QLabel;
class QStatusBar;

class TMinMaxForm : public QMainWindow {
    Q_OBJECT

public:
    // `reservedWidth`: the width first kept free right of panel 0 (the main window passes 0).
    // `keyName`: the registry key of the placement below the settings root ("Sifton" for the
    // main window); null keeps nothing.
    TMinMaxForm(QWidget* owner, int reservedWidth, const char* keyName);
    // Stores the placement (a window closed while minimised keeps SW_MINIMIZE as its show
    // command, with WPF_RESTORETOMAXIMIZED when it was maximised before).
    ~TMinMaxForm() override;

    // Shows `text` in status panel 0 or 1 after two blanks; null or empty empties the panel.
    // Text in panel 1 first sizes it: panel 0 becomes as wide as the window minus the width of
    // the shown text plus 8 pixels. The panel is repainted at once.
    void SetStatusText(const char* text, int panel);
    void SetStatusText(const QString& text, int panel);
    // The text a panel shows now (with its two leading blanks).
    QString StatusText(int panel) const;
    // The panel's label, for tests and for a derived window that styles it.
    QLabel* StatusPanel(int panel) const;
    QStatusBar* StatusBar() const;

    // Loads the kept placement (or the window's present one, limited to 640 by 480) and applies
    // it together with the start-up show command. Done once; showing the window does it by
    // itself, after the window has taken its own size.
    void RestorePlacement();
    // The window's frame (title bar and borders included) and putting it at a rectangle, moved
    // and shrunk to lie wholly on a screen.
    QRect FrameRect() const { return placementWindow.Frame(); }
    void PlaceFrame(const QRect& frame) { placementWindow.PlaceFrame(frame); }
    // The kept placement; null before RestorePlacement().
    WWindowPlacement* Placement() { return placement ? &*placement : nullptr; }

    // The show command the process was started with. Linux names none, so the default is
    // SW_SHOWDEFAULT, which takes the stored show command; SW_SHOWNORMAL opens a window stored
    // maximised in its normal rectangle, SW_SHOWMINIMIZED starts it minimised.
    static void SetStartupShowCommand(std::uint32_t showCmd);
    static std::uint32_t StartupShowCommand();

    // When the window is restored from minimised, maximise it (set when it started minimised
    // from a maximised state; used up by the first restore).
    bool maximizeOnRestore = false;
    // Width kept free right of panel 0.
    int rightPanelWidth = 0;

public slots:
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Panel 0 takes the window's width minus rightPanelWidth.
    void StatusBarResize();
    void StoreOnDestruction();

    QtPlacementWindow placementWindow;
    std::optional<WWindowPlacement> placement;
    std::string keyName;
    bool hasKey;
    QLabel* panels[2];
};
