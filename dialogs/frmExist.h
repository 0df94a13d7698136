#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class CommandButton;
class QAbstractButton;
class QLabel;
class Transfer;
class frmSave;

// Asks what to do with the file the save dialog named when it is already there: overwrite it,
// resume it from its length, or cancel. Owned by the save dialog and centred on it.
class frmExist : public QWidget
{
    Q_OBJECT
public:
    frmExist(Transfer &transfer, frmSave &owner);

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

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refuse(const QString &text);
    void setOwnerMnemonics(bool on);

    Transfer &m_transfer;
    frmSave &m_owner;
    QList<QPointer<QAbstractButton>> m_ownerButtons;
};
