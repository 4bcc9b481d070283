/*
 * Gives a main window a status bar with two text panels of equal stretch, addressed by an index
 * that must be 0 or 1.
 */
#pragma once
// Temporary: the window base until the shared one is on main.
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>

class TMinMaxForm : public QMainWindow {
public:
    TMinMaxForm(QWidget* owner, int, const char*) : QMainWindow(owner)
    {
        for (auto*& p : panels) {
            p = new QLabel(this);
            statusBar()->addWidget(p, 1);
        }
    }
    void SetStatusText(const char* text, int panel) { SetStatusText(QString::fromUtf8(text ? text : ""), panel); }
    // Text that is not empty is indented by two spaces, and StatusText returns it with them.
    void SetStatusText(const QString& text, int panel) { panels[panel]->setText(text.isEmpty() ? text : "  " + text); }
    QString StatusText(int panel) const { return panels[panel]->text(); }
    QLabel* StatusPanel(int panel) const { return panels[panel]; }

private:
    QLabel* panels[2];
};
