#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "transfer/Transfer.h"

class CommandButton;
class FolderIcons;
class FolderTreeFilter;
class PathBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeView;
class FileService;
class Messages;
class frmExist;

// Where to save the file: a drive list of the mounted volumes, the folder tree of the chosen
// volume, the files of the chosen folder and the path itself. OK hands back the path to start
// a new file at, or asks what to do with a file that is already there and hands back that
// choice. A modeless tool window of its own (the parent only owns it) that deletes itself when
// closed; whoever acts on the choice closes it, or refuses the choice and leaves it open.
class frmSave : public QWidget
{
    Q_OBJECT
public:
    // fileName is the name SaveProposal makes of the URL, proposed in the chosen folder.
    frmSave(const QString &fileName, FileService &files, Messages &messages, QWidget *parent = nullptr);
    ~frmSave() override;

    QLabel *Label1;
    QComboBox *Drive1;
    QLabel *Label2;
    QTreeView *Dir1;
    QLabel *Label4;
    QListWidget *File1;
    QLabel *Label3;
    QLineEdit *FilePath;
    CommandButton *Command1;
    CommandButton *Command2;

    // Proposes the folder list's folder plus the URL's file name.
    void Load();
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click(QListWidgetItem *item);
    void Command1_Click();
    void Command2_Click();

    // The open file-exists prompt, or nullptr.
    frmExist *prompt() const;

    // The path proposed, or the one OK took last.
    QString savePath() const { return m_savePath; }
    // A new URL's file name, proposed from the next change of folder on.
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    // The choice could not be carried out (the file could not be deleted or measured): says
    // so from the prompt and closes it; this dialog stays open to choose again.
    void refuseChoice(const Transfer::Failure &failure);

    // The folder list's folder; setting it raises Dir1_Change.
    QString folder() const { return m_folder; }
    void setFolder(const QString &path);

signals:
    // OK for a new file (New), or the prompt's Overwrite or Resume.
    void chosen(const QString &path, Transfer::Mode mode);

protected:
    // Over the main window, where the window manager places nothing of its own.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A press, a turn of the wheel or a key in the folder tree: the user moves the view now.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillDrives();
    void setVolume(const QString &rootPath);
    void onFolderPicked();
    QString proposedPath() const;

    FileService &m_files;
    Messages &m_messages;
    QString m_fileName;
    QString m_savePath;
    FolderIcons *m_icons;  // deleted after the model that asks it for icons
    QFileSystemModel *m_folders;
    FolderTreeFilter *m_tree;
    QString m_volume;  // root path of the drive list's volume
    QString m_folder;
    bool m_followFolder = true;  // the tree keeps the proposed folder in view while folders load
    QPointer<frmExist> m_prompt;
    PathBox *m_pathBox = nullptr;  // FilePath
};
