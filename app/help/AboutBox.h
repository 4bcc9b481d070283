#pragma once
// The program's About box: product name, version and telephone number from the program's own
// version block, the maker's name, and links to the maker's web site. Shown modally by the main
// window's About... action, one at a time, and destroyed when closed:
//
//   TAboutBox box(this);
//   box.exec();

#include <QDialog>

#include "platform/ModuleHandle.h"

class QLabel;
class QPushButton;
class TLinkLabel;

// The maker's web site, which the box shows and opens.
inline constexpr const char* kMakerWebAddress = "https://www.marrowby.example/";

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // `module`: the module whose version block the box shows (the program itself by default).
    explicit TAboutBox(QWidget* owner, ModuleHandle module = ProgramModule());

    QLabel* lblProductName;
    QLabel* lblVersion;
    TLinkLabel* lblCompanyName;
    QLabel* lblTelNo;
    TLinkLabel* lblEmail;
    TLinkLabel* lblWebAddress;
    QPushButton* btnOK;

private:
    void ShowVersionBlock(ModuleHandle module);
    void OpenWebSite();
};
