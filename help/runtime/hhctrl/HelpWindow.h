#pragma once
// The help window: navigation panes (contents, index, search) beside the topic pane, a tool
// bar with Back, Forward and Home, and the window's size kept between sessions.

#include <QDateTime>
#include <QMainWindow>
#include <memory>

#include "HelpAddress.h"

class ContentsPane;
class HelpBrowser;
class HelpFile;
class IndexPane;
class QSplitter;
class QTabWidget;
class SearchPane;

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class Pane { Keep, Contents, Index, Search };

    HelpWindow();
    ~HelpWindow() override;

    // Shows the topic of `address` (its help file's default topic when it names none), with
    // `pane` in front of the navigation panes.
    void ShowRequest(const HelpAddress& address, Pane pane);

    HelpBrowser* Browser() const { return browser; }
    // Where the window keeps its size and layout.
    static QString SettingsFile();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OpenHelpFile(const QString& path);
    void ShowTopic(const QString& objectPath, const QString& anchor = {});
    // A topic chosen in a pane: "/HTML_Files/TOPIC.htm#anchor".
    void ShowChosenTopic(const QString& topic);
    void ShowHome();
    // The title and the contents follow the topic shown (source() is not yet `topic` here).
    void TopicShown(const QUrl& topic);
    void SaveLayout() const;
    // Returns whether a kept size and position were found.
    bool RestoreLayout();
    // Keeps the whole window, title bar included, on its screen: a window without a kept
    // position opens in the middle of the screen.
    void FitScreen(bool placed);

    std::unique_ptr<HelpFile> file;
    QDateTime fileModified;
    qint64 fileSize = -1;
    HelpBrowser* browser;
    QTabWidget* panes;
    ContentsPane* contents;
    IndexPane* index;
    SearchPane* search;
    QSplitter* splitter;
};
