#pragma once
// The three navigation panes of the help window: the contents tree, the keyword index and the
// full-text search. Each says which topic the user chose with topicChosen(object path).

#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "SiteMap.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class ContentsPane : public QTreeWidget {
    Q_OBJECT
public:
    explicit ContentsPane(QWidget* parent = nullptr);
    void Fill(const std::vector<SiteMapEntry>& contents);
    // Marks the entry of the topic shown (without telling anyone).
    void Select(const QString& objectPath);

signals:
    void topicChosen(const QString& objectPath);

private:
    void Add(QTreeWidgetItem* parent, const SiteMapEntry& entry);
};

class IndexPane : public QWidget {
    Q_OBJECT
public:
    explicit IndexPane(QWidget* parent = nullptr);
    void Fill(const std::vector<SiteMapEntry>& index);
    QLineEdit* KeywordBox() const { return keyword; }

signals:
    void topicChosen(const QString& objectPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Add(const SiteMapEntry& entry, int depth);
    void FindKeyword(const QString& text);
    void DisplayCurrent();

    QLineEdit* keyword;
    QListWidget* list;
    QPushButton* display;
};

class SearchPane : public QWidget {
    Q_OBJECT
public:
    using Search = std::function<std::vector<std::pair<std::string, std::string>>(const std::string&)>;

    explicit SearchPane(QWidget* parent = nullptr);
    void SetSearch(Search search) { run = std::move(search); }
    void Clear();
    QLineEdit* WordsBox() const { return words; }
    QListWidget* Results() const { return results; }

signals:
    void topicChosen(const QString& objectPath);

private:
    void ListTopics();
    void DisplayCurrent();

    Search run;
    QLineEdit* words;
    QPushButton* listTopics;
    QLabel* found;
    QListWidget* results;
    QPushButton* display;
};
