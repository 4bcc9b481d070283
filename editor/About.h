#pragma once
// The editor's About box: product, version of this library, maker and the maker's web address.

#include <QDialog>

class QLabel;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* owner);

    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblCompanyName;
    QLabel* lblWebAddress;
};

// The "FileVersion" of this library, or an empty string when it has none.
QString EditorFileVersion();
