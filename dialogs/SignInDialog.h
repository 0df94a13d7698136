#pragma once

#include <QDialog>

#include "transfer/Transfer.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the user name and password a server or a proxy wants: who asks and for what realm
// (as text, never as markup), whether the password would travel unencrypted, whether the last
// one was refused, and whether to keep it in the desktop's password store. Window-modal to the
// window it is opened for; OK gives the credentials, Cancel or closing gives none.
class SignInDialog : public QDialog
{
    Q_OBJECT
public:
    SignInDialog(const Transfer::SignInRequest &request, QWidget *parent);

    QLabel *lblAsks;
    QLabel *lblRealm = nullptr;
    QLabel *lblRefused = nullptr;
    QLabel *lblUnencrypted = nullptr;
    QLabel *lblUser;
    QLineEdit *txtUser;
    QLabel *lblPassword;
    QLineEdit *txtPassword;
    QCheckBox *chkRemember;
    QLabel *lblNoStore = nullptr;
    QPushButton *cmdOk;
    QPushButton *cmdCancel;

    // What a server gave, short enough for one line of the dialog.
    static QString shown(const QString &text);

signals:
    void signedIn(const Credentials &credentials, bool remember);
};
