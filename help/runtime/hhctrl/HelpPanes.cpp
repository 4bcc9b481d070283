/*
 * Fills three panes with topics and reports the user's choice as a signal. List and tree items
 * carry their topic path as item data, written when the pane is filled and read back when an item
 * is chosen, so no pane needs the help file itself. Contents and index entries come from site maps
 * and are added recursively; search results come from a callback that the owner sets. Keyboard,
 * mouse and button choices within a pane end in the same handler.
 */
#include "HelpPanes.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Item data role holding the topic path, which may end in "#anchor"; it is unset on contents and
// index entries that have no topic.
constexpr int topicRole = Qt::UserRole;

// "/a.htm#b" gives "/a.htm"; a path without '#' comes back whole.
QString TopicWithoutAnchor(const QString& topic) { return topic.section(QLatin1Char('#'), 0, 0); }

// A labelled input box at the top of a pane; the label's mnemonic focuses the box.
QLineEdit* AddInputBox(QWidget* pane, QVBoxLayout* layout, const QString& caption, const char* name)
{
    auto* label = new QLabel(caption, pane);
    auto* box = new QLineEdit(pane);
    box->setObjectName(name);
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addWidget(box);
    return box;
}

QPushButton* DisplayButton(QWidget* parent)
{
    auto* button = new QPushButton(QObject::tr("&Display"), parent);
    button->setObjectName("btnDisplay");
    return button;
}

}  // namespace

ContentsPane::ContentsPane(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("tvContents");
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    // Long titles scroll sideways rather than being cut short.
    setTextElideMode(Qt::ElideNone);
    // The column has to grow to its widest title and must not be stretched to the view's width, or
    // there would be nothing to scroll.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    auto choose = [this](QTreeWidgetItem* item) {
        // A heading without a topic yields an empty string here, so clicking it changes nothing in
        // the topic pane.
        QString topic = item->data(0, topicRole).toString();
        if (!topic.isEmpty())
            emit topicChosen(topic);
    };
    connect(this, &QTreeWidget::itemClicked, this, choose);
    connect(this, &QTreeWidget::itemActivated, this, choose);
}

void ContentsPane::Fill(const std::vector<SiteMapEntry>& contents)
{
    clear();
    for (const SiteMapEntry& entry : contents)
        Add(nullptr, entry);
    // Opens the top-level entries, so their direct children show while deeper levels stay folded.
    expandToDepth(0);
}

// Adds the entry and then its children below it, depth first; a null parent makes a top-level
// item. When an entry lists several topics, the first is the one kept.
void ContentsPane::Add(QTreeWidgetItem* parent, const SiteMapEntry& entry)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdString(entry.name));
    if (!entry.topics.empty())
        item->setData(0, topicRole, QString::fromStdString(entry.topics.front()));
    for (const SiteMapEntry& child : entry.children)
        Add(item, child);
}

// Compares without anchors and without regard to case, and takes the first match in tree order:
// "/HTML_Files/A.htm#x" finds an entry for "/html_files/a.htm".
void ContentsPane::Select(const QString& objectPath)
{
    QString wanted = TopicWithoutAnchor(objectPath);
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (TopicWithoutAnchor((*it)->data(0, topicRole).toString()).compare(wanted, Qt::CaseInsensitive) == 0) {
            QSignalBlocker quiet(this);
            setCurrentItem(*it);
            scrollToItem(*it);
            return;
        }
    }
    // No entry matches, so none stays current; otherwise the tree would still point at the topic
    // shown before.
    QSignalBlocker quiet(this);
    setCurrentItem(nullptr);
}

IndexPane::IndexPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    keyword = AddInputBox(this, layout, tr("&Type in the keyword to find:"), "edKeyword");
    list = new QListWidget(this);
    list->setObjectName("lstKeywords");
    display = DisplayButton(this);
    layout->addWidget(list, 1);
    layout->addWidget(display, 0, Qt::AlignRight);
    // Without the filter the arrow and page keys would stay in the keyword box and never reach the
    // list.
    keyword->installEventFilter(this);
    // textEdited reports the user's typing but not text set by the program.
    connect(keyword, &QLineEdit::textEdited, this, &IndexPane::FindKeyword);
    connect(keyword, &QLineEdit::returnPressed, this, &IndexPane::DisplayCurrent);
    connect(list, &QListWidget::itemActivated, this, &IndexPane::DisplayCurrent);
    connect(display, &QPushButton::clicked, this, &IndexPane::DisplayCurrent);
}

void IndexPane::Fill(const std::vector<SiteMapEntry>& index)
{
    list->clear();
    for (const SiteMapEntry& entry : index)
        Add(entry, 0);
}

// The list is flat, so nesting is shown by four leading spaces per level: depth 2 gives eight.
// FindKeyword trims them off again before it compares.
void IndexPane::Add(const SiteMapEntry& entry, int depth)
{
    auto* item = new QListWidgetItem(QString(depth * 4, QLatin1Char(' ')) + QString::fromStdString(entry.name), list);
    if (!entry.topics.empty())
        item->setData(topicRole, QString::fromStdString(entry.topics.front()));
    for (const SiteMapEntry& child : entry.children)
        Add(child, depth + 1);
}

// Selects the first row that begins with the typed text, ignoring case and indentation: with rows
// "Open" and "    Print", typing "pr" selects the second. An emptied box matches the first row,
// and text that matches nothing leaves the current row alone.
void IndexPane::FindKeyword(const QString& text)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text().trimmed().startsWith(text.trimmed(), Qt::CaseInsensitive)) {
            list->setCurrentRow(row);
            list->scrollToItem(list->item(row), QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void IndexPane::DisplayCurrent()
{
    // There is no current item in an empty list or before a row is picked; that case and a keyword
    // without a topic both end with nothing emitted.
    QListWidgetItem* item = list->currentItem();
    QString topic = item ? item->data(topicRole).toString() : QString();
    if (!topic.isEmpty())
        emit topicChosen(topic);
}

bool IndexPane::eventFilter(QObject* watched, QEvent* event)
{
    // Up and down in the keyword box walk the list, as in the index of any help viewer.
    if (watched == keyword && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The list handles the key while the focus stays in the box, so the user can go on
            // typing; returning true keeps the box from handling it too.
            QCoreApplication::sendEvent(list, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

SearchPane::SearchPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    words = AddInputBox(this, layout, tr("&Type in the word(s) to search for:"), "edSearchWords");
    listTopics = new QPushButton(tr("&List Topics"), this);
    listTopics->setObjectName("btnListTopics");
    found = new QLabel(this);
    auto* resultsLabel = new QLabel(tr("Select t&opic to display:"), this);
    results = new QListWidget(this);
    results->setObjectName("lstFoundTopics");
    resultsLabel->setBuddy(results);
    display = DisplayButton(this);
    layout->addWidget(listTopics, 0, Qt::AlignRight);
    layout->addWidget(resultsLabel);
    layout->addWidget(results, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(found, 1);
    bottom->addWidget(display);
    layout->addLayout(bottom);
    connect(words, &QLineEdit::returnPressed, this, &SearchPane::ListTopics);
    connect(listTopics, &QPushButton::clicked, this, &SearchPane::ListTopics);
    connect(results, &QListWidget::itemActivated, this, &SearchPane::DisplayCurrent);
    connect(display, &QPushButton::clicked, this, &SearchPane::DisplayCurrent);
}

// Empties the results and the count but keeps the typed words, so the same query can be run again
// on another help file.
void SearchPane::Clear()
{
    results->clear();
    found->clear();
}

void SearchPane::ListTopics()
{
    // Clearing comes before the checks, so a blank query leaves an empty list and no count.
    // Calling an unset callback would throw, hence the test of `run`.
    Clear();
    if (!run || words->text().trimmed().isEmpty())
        return;
    for (const auto& [topic, title] : run(words->text().toStdString())) {
        auto* item = new QListWidgetItem(QString::fromStdString(title), results);
        item->setData(topicRole, QString::fromStdString(topic));
    }
    found->setText(tr("Found: %1").arg(results->count()));
    if (results->count() > 0) {
        // Making the first hit current and focusing the list lets Enter or the Display button open
        // it at once.
        results->setCurrentRow(0);
        results->setFocus();
    }
}

void SearchPane::DisplayCurrent()
{
    // Null when there are no results, as the button can be pressed before a search.
    QListWidgetItem* item = results->currentItem();
    if (item)
        emit topicChosen(item->data(topicRole).toString());
}
