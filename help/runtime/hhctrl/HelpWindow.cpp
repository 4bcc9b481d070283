/*
 * Ties the topic pane, the navigation panes and the current help file together. A request opens
 * its file if it is new or changed on disk, brings a pane forward and sets the topic pane's
 * source. The source change then calls TopicShown, which updates the title and the contents mark,
 * so links, Back and Forward keep them in step as well. The window owns the help file while the
 * topic pane holds a plain pointer to it, which OpenHelpFile must clear before replacing the file.
 * Size and splitter position are restored on construction and saved on close.
 */
#include "HelpWindow.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

#include "HelpBrowser.h"
#include "HelpFile.h"
#include "HelpPages.h"
#include "HelpPanes.h"

HelpWindow::HelpWindow()
{
    setObjectName("HtmlHelpWindow");
    setWindowTitle(tr("HTML Help"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));

    browser = new HelpBrowser(this);
    browser->setObjectName("HelpTopic");
    contents = new ContentsPane(this);
    index = new IndexPane(this);
    search = new SearchPane(this);
    panes = new QTabWidget(this);
    panes->setObjectName("HelpNavigation");
    panes->addTab(contents, tr("&Contents"));
    panes->addTab(index, tr("I&ndex"));
    panes->addTab(search, tr("&Search"));
    splitter = new QSplitter(this);
    splitter->addWidget(panes);
    splitter->addWidget(browser);
    // Extra width goes to the topic pane when the window grows; the navigation panes keep theirs.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 660});
    setCentralWidget(splitter);

    QToolBar* tools = addToolBar(tr("Navigation"));
    tools->setObjectName("HelpToolBar");
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction* back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("&Back"), browser,
                                     &QTextBrowser::backward);
    back->setShortcut(QKeySequence::Back);
    back->setToolTip(tr("Back (%1)").arg(back->shortcut().toString(QKeySequence::NativeText)));
    // Stays disabled until the topic pane reports through backwardAvailable that there is history
    // to go back to.
    back->setEnabled(false);
    QAction* forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("&Forward"),
                                        browser, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence::Forward);
    forward->setToolTip(tr("Forward (%1)").arg(forward->shortcut().toString(QKeySequence::NativeText)));
    forward->setEnabled(false);
    QAction* home = tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("&Home"), this,
                                     &HelpWindow::ShowHome);
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    home->setToolTip(tr("Home (%1)").arg(home->shortcut().toString(QKeySequence::NativeText)));
    auto* larger = new QAction(tr("Larger text"), this);
    larger->setShortcuts(QKeySequence::ZoomIn);
    connect(larger, &QAction::triggered, browser, [this] { browser->zoomIn(1); });
    auto* smaller = new QAction(tr("Smaller text"), this);
    smaller->setShortcuts(QKeySequence::ZoomOut);
    connect(smaller, &QAction::triggered, browser, [this] { browser->zoomOut(1); });
    // These two have no tool bar button; adding them to the window is what makes their shortcuts
    // work.
    addActions({larger, smaller});
    // F6 moves between the navigation panes and the topic, as in other help viewers.
    auto* switchPane = new QAction(this);
    switchPane->setShortcut(Qt::Key_F6);
    addAction(switchPane);
    connect(switchPane, &QAction::triggered, this, [this] {
        if (browser->hasFocus())
            panes->currentWidget()->setFocus();
        else
            browser->setFocus();
    });

    // The history lives in the topic pane, so the buttons take their enabled state from its
    // signals.
    connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(browser, &QTextBrowser::sourceChanged, this, &HelpWindow::TopicShown);
    connect(browser, QOverload<const QUrl&>::of(&QTextBrowser::highlighted), this,
            [this](const QUrl& link) { statusBar()->showMessage(link.isEmpty() ? QString() : link.toString()); });
    connect(browser, &HelpBrowser::helpAddressClicked, this, [this](const QString& address) {
        HelpAddress parsed;
        // A link into another help file goes through ShowRequest, which opens that file;
        // Pane::Keep leaves the front tab as it is. An address that does not parse is ignored.
        if (ParseHelpAddress(address.toStdString(), parsed))
            ShowRequest(parsed, Pane::Keep);
    });
    connect(contents, &ContentsPane::topicChosen, this, &HelpWindow::ShowChosenTopic);
    connect(index, &IndexPane::topicChosen, this, &HelpWindow::ShowChosenTopic);
    connect(search, &SearchPane::topicChosen, this, &HelpWindow::ShowChosenTopic);
    // A pane brought to the front (Alt+C, Alt+N, Alt+S or a click) takes the keyboard.
    connect(panes, &QTabWidget::currentChanged, this, [this] {
        QWidget* pane = panes->currentWidget();
        if (pane == index)
            index->KeywordBox()->setFocus();
        else if (pane == search)
            search->WordsBox()->setFocus();
        else
            contents->setFocus();
    });
    // The callback looks at `file` at the time of each query, so it need not be set again when
    // another help file is opened. With no file it finds nothing.
    search->SetSearch([this](const std::string& query) {
        return file ? file->Search(query) : std::vector<std::pair<std::string, std::string>> {};
    });

    // The default size comes first so that a kept geometry can override it; FitScreen then adjusts
    // whichever of the two applies.
    resize(960, 680);
    FitScreen(RestoreLayout());
}

HelpWindow::~HelpWindow() = default;

QString HelpWindow::SettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Marrowby/HtmlHelp.ini");
}

void HelpWindow::ShowRequest(const HelpAddress& address, Pane pane)
{
    QFileInfo info(QString::fromStdString(address.file));
    // The absolute path makes a relative and a full spelling of the same file compare equal, which
    // avoids opening it again.
    QString path = info.absoluteFilePath();
    // A help file that changed on disk (rebuilt, reinstalled) is read afresh.
    if (!file || QString::fromStdString(file->Path()) != path || !file->IsOpen() ||
        info.lastModified() != fileModified || info.size() != fileSize)
        OpenHelpFile(path);
    // The pane comes forward even if the file could not be opened; the topic pane then already
    // shows the page that says so.
    switch (pane) {
    case Pane::Contents: panes->setCurrentWidget(contents); break;
    case Pane::Index: panes->setCurrentWidget(index); break;
    case Pane::Search: panes->setCurrentWidget(search); break;
    case Pane::Keep: break;
    }
    if (!file->IsOpen())
        return;
    if (address.topic.empty())
        ShowHome();
    else
        ShowTopic(QString::fromStdString(address.topic), QString::fromStdString(address.anchor));
}

void HelpWindow::OpenHelpFile(const QString& path)
{
    // The topic pane has to let go of the old file first, since the assignment below destroys it.
    browser->SetHelpFile(nullptr);
    file = std::make_unique<HelpFile>(QFile::encodeName(path).toStdString());
    // Remembers the time and size that ShowRequest compares with the disk to notice a changed
    // file.
    QFileInfo info(path);
    fileModified = info.lastModified();
    fileSize = info.size();
    // Topic addresses hold the path inside the help file but not the file's name, so an old
    // history entry would be looked up in the new file.
    browser->clearHistory();
    search->Clear();
    if (!file->IsOpen()) {
        // Empties both panes, so entries of the previous file cannot be chosen while the error
        // page is shown.
        contents->Fill({});
        index->Fill({});
        browser->setHtml(UnreadableHelpFilePage(path));
        setWindowTitle(browser->documentTitle() + " - " + tr("HTML Help"));
        return;
    }
    browser->SetHelpFile(file.get());
    contents->Fill(file->Contents());
    index->Fill(file->Index());
}

void HelpWindow::ShowTopic(const QString& objectPath, const QString& anchor)
{
    QUrl url = HelpBrowser::TopicUrl(objectPath, anchor);
    // Setting the address already shown would not load it again. The reload matters when the help
    // file was rebuilt and the same topic is asked for, as the text may have changed.
    if (url == browser->source())
        browser->reload();
    else
        browser->setSource(url);
}

void HelpWindow::ShowChosenTopic(const QString& topic)
{
    // Splits at the first '#': "/HTML_Files/Print.htm#margins" gives that path and "margins".
    // Without a '#' the anchor is empty and TopicUrl adds no fragment.
    ShowTopic(topic.section(QLatin1Char('#'), 0, 0), topic.section(QLatin1Char('#'), 1));
}

void HelpWindow::ShowHome()
{
    // The Home button works at any time, so it can be pressed with no readable file; nothing
    // happens then.
    if (file && file->IsOpen())
        ShowTopic(QString::fromStdString(file->Info().defaultTopic));
}

void HelpWindow::TopicShown(const QUrl& topic)
{
    QString helpTitle = file ? QString::fromStdString(file->Info().title) : tr("HTML Help");
    QString topicTitle = browser->documentTitle();
    // A topic titled "Printing" in a file titled "Sifton Help" gives "Printing - Sifton Help"; an
    // untitled topic gives the file's title alone.
    setWindowTitle(topicTitle.isEmpty() ? helpTitle : topicTitle + " - " + helpTitle);
    contents->Select(topic.path());
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    SaveLayout();
    QMainWindow::closeEvent(event);
}

void HelpWindow::SaveLayout() const
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue("Viewer/Geometry", saveGeometry());
    settings.setValue("Viewer/Splitter", splitter->saveState());
}

bool HelpWindow::RestoreLayout()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    // A missing setting reads as an empty byte array, which restoreGeometry rejects, so the first
    // session returns false and FitScreen centres the window.
    const bool placed = restoreGeometry(settings.value("Viewer/Geometry").toByteArray());
    // A missing splitter state is rejected likewise and leaves the sizes set in the constructor.
    splitter->restoreState(settings.value("Viewer/Splitter").toByteArray());
    return placed;
}

void HelpWindow::FitScreen(bool placed)
{
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    // Room for the window manager's title bar and borders around the client area.
    const QRect room = where->availableGeometry().marginsRemoved(QMargins(8, 32, 8, 8));
    QRect client = geometry();
    // Shrinking must come before the clamps below: a window larger than the room would make their
    // upper bound smaller than the lower one, which std::clamp does not allow.
    client.setSize(client.size().boundedTo(room.size()));
    if (!placed)
        client.moveCenter(room.center());
    // Uses left plus width because QRect::right() is one less than that. On a 1920 pixel wide
    // screen the room starts at 8 and is 1904 wide, so a window 960 wide may start from 8 to 952.
    client.moveLeft(std::clamp(client.left(), room.left(), room.left() + room.width() - client.width()));
    client.moveTop(std::clamp(client.top(), room.top(), room.top() + room.height() - client.height()));
    setGeometry(client);
}
