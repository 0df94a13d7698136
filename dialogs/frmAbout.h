#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Messages;
class ProgramStarter;
class SettingsStore;

// The about box: the maker's name, a note on the program, "Ok", and "&System Info...", which
// starts the system-information program named in the settings store. A modeless window of its
// own (the parent only owns it); it deletes itself when closed, so each showing starts afresh.
class frmAbout : public QWidget
{
    Q_OBJECT
public:
    // The largest value, in bytes of data, that GetKeyValue reads.
    static constexpr qsizetype MaxValueBytes = 1024;

    // The services must outlive the box.
    frmAbout(SettingsStore &store, ProgramStarter &starter, Messages &messages,
             QWidget *parent = nullptr);
    ~frmAbout() override;

    // The designed contents of Text1.
    static QString description();

    // Starts the program the first setting names, or MSINFO32.EXE in the folder the second
    // names; otherwise says that system information is unavailable.
    void StartSysInfo();
    // Reads one value as text: a text as it is, a 32-bit number as "&h" and its hex digits.
    // False, with KeyVal empty, when the key or value is missing or the value holds more than
    // MaxValueBytes bytes. A value of any other type leaves KeyVal as it was and gives true.
    // A value with no data at all cannot be read: false with KeyVal as it was, and *noData set.
    bool GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef,
                     QString &KeyVal, bool *noData = nullptr);

    QLabel *lblTitle;
    QPushButton *Command1;
    QPushButton *cmdSysInfo;
    QPlainTextEdit *Text1;

    void Command1_Click();
    void cmdSysInfo_Click();

private:
    SettingsStore &m_store;
    ProgramStarter &m_starter;
    Messages &m_messages;
};
