#pragma once
// The base of the fixed-size secondary windows (search and replace, commit, editor selection,
// directory selection): a QDialog that reopens at the top-left corner where the user left it,
// with a one-text status bar below its controls that shows the long hint of the control under
// the mouse.
//
// The position is kept as the 32-bit value "WindowPos" (top in the high 16 bits, left in the
// low 16 bits, each a signed 16-bit number) in the key "Sifton\NAME" below the settings root
// ("Sifton" without a name). A derived window lays out its controls in Body(); the status bar
// is added below them. The kept position is applied just before the window is first shown
// (or earlier, by RestorePosition()), pulled back onto the primary screen, and stored when the
// form is destroyed. A form that was never shown stores nothing.

#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QStatusBar;

class TPositionForm : public QDialog {
    Q_OBJECT

public:
    // `name`: the window's name below "Sifton" ("TextSwapForm", "CommitForm",
    // "EditorSelForm", "DirSelectForm"), or null.
    TPositionForm(QWidget* owner, const char* name);
    ~TPositionForm() override;

    // The area above the status bar that holds the window's own controls.
    QWidget* Body() const { return body; }
    QStatusBar* StatusBar() const { return statusBar; }

    // Sets the status bar's text (empty for null) and repaints it at once.
    void SetStatusText(const char* text);
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // The key of the position relative to the settings root: "Sifton\NAME", or null.
    const char* KeyName() const { return keyName ? keyName->c_str() : nullptr; }

    // Reads "WindowPos" and moves the window there (a stored -1 or no value keeps the window's own
    // position). Done once; showing the window does it by itself.
    void RestorePosition();

public slots:
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;

private:
    void StorePosition();

    QWidget* body;
    QStatusBar* statusBar;
    QLabel* statusLabel;
    std::optional<std::string> keyName;
    bool restored = false;
};
