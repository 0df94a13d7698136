/*
 * Builds a password prompt for one request from a server or proxy and hands back what was typed.
 * The constructor does nearly all the work: it places the controls from top to bottom with a
 * running offset, adds the notices the request calls for, has FittedLayout settle the final size,
 * and connects the buttons. Label pointers for notices that are not needed stay null. Accepting
 * the dialog reads the fields and emits signedIn; rejecting it does not.
 */
#include "dialogs/SignInDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/gui/FittedLayout.h"
#include "platform/gui/Twips.h"

namespace {

// These lengths, like the plain numbers in the constructor, are twips: they go through
// Twips::place or Twips::toPixels before Qt sees them.
constexpr int Width = 5400;
constexpr int Margin = 120;
constexpr int LineHeight = 195;
constexpr int LineGap = 60;

}

QString SignInDialog::shown(const QString &text)
{
    constexpr qsizetype Longest = 60;
    QString line = text;
    // A realm is one line; whatever would break it or steer the text's direction goes.
    for (QChar &c : line) {
        // Each such character becomes a space instead of vanishing, so the words around it stay
        // apart: "a", a line feed and "b" give "a b".
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    // A text of 60 units passes whole; one of 61 is cut to 60 and gains an ellipsis.
    return line.size() <= Longest ? line : line.left(Longest) + QChar(0x2026);
}

SignInDialog::SignInDialog(const Transfer::SignInRequest &request, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    // The dialog deletes itself once closed, so it has to be made with new and not used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Sign In"));
    setFont(Twips::tahoma());

    int top = Margin;
    // Takes top by reference: each call moves it down 255 (195 of line, 60 of gap). The first line
    // stands at 120, the next at 375, and a notice left out leaves no hole.
    const auto line = [this, &top](const QString &name, const QString &text) {
        auto *label = new QLabel(this);
        label->setObjectName(name);
        // What a server wrote is shown as it is, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        Twips::place(label, Margin, top, Width - 2 * Margin, LineHeight);
        FittedLayout::setAutoSized(label);
        top += LineHeight + LineGap;
        return label;
    };
    lblAsks = line(QStringLiteral("lblAsks"),
                   request.proxy ? tr("The proxy %1 asks for a password.").arg(shown(request.server))
                                 : tr("The server %1 asks for a password.").arg(shown(request.server)));
    if (!request.realm.isEmpty())
        lblRealm = line(QStringLiteral("lblRealm"), tr("Realm: %1").arg(shown(request.realm)));
    if (request.refused)
        lblRefused = line(QStringLiteral("lblRefused"), tr("The user name or password was not accepted. Try again."));
    if (request.unencrypted)
        lblUnencrypted = line(QStringLiteral("lblUnencrypted"),
                              tr("The connection is not encrypted: the password is sent readable."));
    top += LineGap;

    // Returns the edit and hands its caption back through the pointer, since both are kept as
    // members.
    const auto field = [this, &top](const QString &name, const QString &caption, const QString &spoken,
                                    QLabel **label) {
        *label = new QLabel(caption, this);
        (*label)->setObjectName(QStringLiteral("lbl") + name);
        // The caption is 195 high and the edit 285, so 45 more on top centres one against the
        // other.
        Twips::place(*label, Margin, top + 45, 1260, LineHeight);
        FittedLayout::setAutoSized(*label);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txt") + name);
        Twips::place(edit, 1500, top, Width - 1500 - Margin, 285);
        (*label)->setBuddy(edit);
        // Named as the main window's fields are, without the caption's colon.
        edit->setAccessibleName(spoken);
        top += 285 + LineGap * 2;
        return edit;
    };
    txtUser = field(QStringLiteral("User"), tr("&User name:"), tr("User name"), &lblUser);
    txtUser->setText(request.user);
    txtPassword = field(QStringLiteral("Password"), tr("&Password:"), tr("Password"), &lblPassword);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);

    chkRemember = new QCheckBox(tr("&Remember in the desktop's password store"), this);
    chkRemember->setObjectName(QStringLiteral("chkRemember"));
    Twips::place(chkRemember, Margin, top, Width - 2 * Margin, 255);
    top += 255 + LineGap;
    // The box starts unchecked and cannot be ticked here, so signedIn then carries false for
    // remember.
    if (!request.canRemember) {
        chkRemember->setEnabled(false);
        lblNoStore = line(QStringLiteral("lblNoStore"),
                          tr("This desktop has no password store: nothing is remembered."));
    }
    top += LineGap;

    cmdOk = new QPushButton(tr("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    // OK spans 2730 to 3945 and Cancel 4065 to 5280, which leaves 120 between them and 120 at the
    // right edge.
    Twips::place(cmdOk, Width - 2 * 1215 - Margin - 120, top, 1215, 375);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Twips::place(cmdCancel, Width - 1215 - Margin, top, 1215, 375);
    top += 375 + Margin;

    QSize size = FittedLayout::fit(this, QSize(Twips::toPixels(Width), Twips::toPixels(top)));
    // The box before the caption is no part of its text's room: the line is made wide enough for both.
    const int checkNeeds = chkRemember->x() + chkRemember->sizeHint().width() + Twips::toPixels(Margin);
    // Fitted a second time with the wider size, so that the layout is worked out for the width the
    // window will have.
    if (checkNeeds > size.width()) {
        size.setWidth(checkNeeds);
        size = FittedLayout::fit(this, QSize(Twips::toPixels(Width), Twips::toPixels(top)), size);
    }
    chkRemember->resize(std::max(chkRemember->width(), chkRemember->sizeHint().width()), chkRemember->height());
    setFixedSize(size);

    // Tab follows the order on screen. The focus starts in the password field when the request
    // already brought a user name.
    setTabOrder(txtUser, txtPassword);
    setTabOrder(txtPassword, chkRemember);
    setTabOrder(chkRemember, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    (request.user.isEmpty() ? txtUser : txtPassword)->setFocus();

    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Tied to accepted, not to the click, so the credentials go out however the dialog is
    // accepted. The fields still exist at this point, as deletion on close is deferred.
    connect(this, &QDialog::accepted, this, [this] {
        emit signedIn(Credentials{txtUser->text(), txtPassword->text()}, chkRemember->isChecked());
    });
}
