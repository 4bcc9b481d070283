#pragma once
// The topic pane: renders topics, their pictures and style sheets read from the help file.
// Addresses inside the file are "chm:/HTML_Files/TOPIC.htm"; relative links resolve against
// them. Web and mail links open in the desktop's browser or mail program.

#include <QTextBrowser>

class HelpFile;

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    static inline const QString scheme = QStringLiteral("chm");

    explicit HelpBrowser(QWidget* parent = nullptr);

    // The file whose objects the pane shows (none: nothing can be shown).
    void SetHelpFile(HelpFile* file) { helpFile = file; }
    static QUrl TopicUrl(const QString& objectPath, const QString& anchor = {});

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // A link to a topic of another help file ("ms-its:OTHER.chm::/topic.htm").
    void helpAddressClicked(const QString& address);

private:
    void FollowLink(const QUrl& link);

    HelpFile* helpFile = nullptr;
};
