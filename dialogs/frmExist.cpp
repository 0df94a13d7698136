/*
 * Asks whether to overwrite or resume a file that already exists, or to give up. The first two
 * answers only emit chosen with the transfer mode and leave the prompt open; Cancel closes both
 * the prompt and the save dialog that owns it. When a choice cannot be carried out, refuse shows
 * the reason and closes the prompt after the message is dismissed. While the prompt is active it
 * suspends the owner's button shortcuts, and it gives them back when deactivated or hidden.
 */
#include "dialogs/frmExist.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include "dialogs/AccessibleDialog.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/FittedLayout.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Twips.h"
#include "platform/gui/WindowPlacement.h"

frmExist::frmExist(frmSave &owner, Messages &messages)
    : QWidget(&owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_owner(owner),
      m_messages(messages)
{
    AccessibleDialog::install();
    // The prompt deletes itself after closing, so it must live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("File Exists!"));
    setFont(Twips::tahoma(8.25));
    // The designed client size, handed to fit below because the window itself is never given a
    // size before that.
    const QSize laidOut(Twips::toPixels(5055), Twips::toPixels(1260));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The application's ratio is the highest of the screens in use, so the sign is drawn with
    // enough pixels for the sharpest one.
    Picture1->setPixmap(stopSign(qApp->devicePixelRatio()));
    Twips::place(Picture1, 120, 360, 495, 495);

    Label1 = new QLabel(tr("File Already Exists What Would You Like To Do?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Twips::tahoma(9));
    Twips::place(Label1, 840, 240, 3945, 210);
    FittedLayout::setAutoSized(Label1);

    auto button = [this](const QString &name, const QString &caption, int left) {
        auto *b = new CommandButton(caption, this);
        b->setObjectName(name);
        Twips::place(b, left, 720, 1215, 375);
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), tr("&Overwrite"), 1200);
    Command2 = button(QStringLiteral("Command2"), tr("&Resume"), 2400);
    Command3 = button(QStringLiteral("Command3"), tr("&Cancel"), 3600);

    // Fixed before the first show, so that centring over the owner works with the final size.
    setFixedSize(FittedLayout::fit(this, laidOut));

    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    Command1->setFocus();

    m_ownerButtons = {m_owner.Command1, m_owner.Command2};

    connect(Command1, &QPushButton::clicked, this, &frmExist::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmExist::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmExist::Command3_Click);
}

// A tool window shares its owner's window shortcuts, so "&Ok" and "&Cancel" of the save dialog
// would make Alt+O and Alt+C ambiguous here and press nothing. They stand aside while the
// prompt is the active window.
bool frmExist::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        setOwnerMnemonics(false);
        break;
    case QEvent::WindowDeactivate:
    // Hiding counts as well as deactivation, so the owner does not stay without its shortcuts when
    // the prompt goes away.
    case QEvent::Hide:
        setOwnerMnemonics(true);
        break;
    default:
        break;
    }
    // The base class still gets the event: it is what passes a show on to showEvent.
    return QWidget::event(event);
}

void frmExist::setOwnerMnemonics(bool on)
{
    // The caption keeps its ampersand while the shortcut is off, so the shortcut can be rebuilt
    // from it: "&Ok" gives Alt+O again. A button that has been deleted reads as null and is
    // skipped.
    for (const QPointer<QAbstractButton> &button : std::as_const(m_ownerButtons))
        if (button)
            button->setShortcut(on ? QKeySequence::mnemonic(button->text()) : QKeySequence());
}

void frmExist::showEvent(QShowEvent *event)
{
    // Spontaneous shows come from the window system, such as a restore after minimising; centring
    // then would undo a move the user made.
    if (!event->spontaneous())
        WindowPlacement::centreOver(*this, m_owner);
    QWidget::showEvent(event);
}

void frmExist::Command1_Click()
{
    emit chosen(Transfer::Mode::Overwrite);
}

void frmExist::Command2_Click()
{
    emit chosen(Transfer::Mode::Resume);
}

void frmExist::Command3_Click()
{
    // Deletion on close is deferred, so m_owner can still be read after the prompt has closed.
    close();
    m_owner.close();
}

// Nothing is connected; the save dialog stays open to choose again.
void frmExist::refuse(const QString &text)
{
    // The prompt stays behind the box until it is closed: the box goes with its parent.
    m_messages.show(this, tr("%1 Nothing was downloaded.", "%1: why, a whole sentence").arg(text), QString(),
                    QMessageBox::Warning, [this] { close(); });
}

QPixmap frmExist::stopSign(qreal devicePixelRatio)
{
    constexpr int Size = 32;
    // At a ratio of 2 this holds 64 by 64 pixels, while the painting below keeps to coordinates
    // from 0 to 32.
    QPixmap pixmap(QSize(Size, Size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined; without this the corners outside the octagon could
    // show rubbish.
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    auto octagon = [](qreal inset) {
        // Corners cut so that all eight sides are equal: side = size / (1 + sqrt 2).
        const qreal extent = Size - 2 * inset;
        // With no inset the cut is 32 / 3.414, about 9.37. A straight side is then 32 - 18.75 =
        // 13.25, and a slanted one 9.37 times the root of 2, also 13.25.
        const qreal cut = extent / (2 + M_SQRT2);
        const qreal a = inset, b = inset + cut, c = Size - inset - cut, d = Size - inset;
        QPolygonF polygon;
        polygon << QPointF(b, a) << QPointF(c, a) << QPointF(d, b) << QPointF(d, c)
                << QPointF(c, d) << QPointF(b, d) << QPointF(a, c) << QPointF(a, b);
        return polygon;
    };
    // Three octagons painted over one another, so their order matters: what stays visible is a
    // dark red rim 1.5 wide, a white ring 1 wide and the red face.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 0, 0));
    painter.drawPolygon(octagon(0));
    painter.setBrush(Qt::white);
    painter.drawPolygon(octagon(1.5));
    painter.setBrush(QColor(255, 0, 0));
    painter.drawPolygon(octagon(2.5));

    QFont font = Twips::tahoma(8.25);
    font.setBold(true);
    // Replaces the size Twips::tahoma set, so the word keeps its proportion to the 32-unit sign.
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, Size, Size), Qt::AlignCenter, QStringLiteral("STOP"));
    return pixmap;
}
