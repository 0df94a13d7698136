#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "transfer/Transfer.h"

class CommandButton;
class Messages;
class QAbstractButton;
class QLabel;
class frmSave;

// Asks what to do with the file the save dialog named when it is already there: overwrite it,
// resume it from its length, or cancel. Owned by the save dialog and centred on it.
class frmExist : public QWidget
{
    Q_OBJECT
public:
    frmExist(frmSave &owner, Messages &messages);

    QLabel *Picture1;
    QLabel *Label1;
    CommandButton *Command1;
    CommandButton *Command2;
    CommandButton *Command3;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // The stop sign: a red octagon with STOP in white, transparent outside, 32 × 32.
    static QPixmap stopSign(qreal devicePixelRatio = 1.0);

    // The choice cannot be carried out: says why and closes; the save dialog stays open.
    void refuse(const QString &text);

signals:
    // Overwrite or Resume; whoever acts on it closes both windows, or refuses the choice.
    void chosen(Transfer::Mode mode);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setOwnerMnemonics(bool on);

    frmSave &m_owner;
    Messages &m_messages;
    QList<QPointer<QAbstractButton>> m_ownerButtons;
};
