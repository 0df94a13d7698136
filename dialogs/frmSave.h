#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class CommandButton;
class FolderTreeFilter;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeView;
class Transfer;
class frmExist;

// Where to save the file: a drive list of the mounted volumes, the folder tree of the chosen
// volume, the files of the chosen folder and the path itself. OK starts the transfer, or asks
// what to do with a file that is already there. A modeless tool window without an owner that
// deletes itself when closed.
class frmSave : public QWidget
{
    Q_OBJECT
public:
    explicit frmSave(Transfer &transfer, QWidget *parent = nullptr);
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

    // The folder list's folder; setting it raises Dir1_Change.
    QString folder() const { return m_folder; }
    void setFolder(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillDrives();
    void setVolume(const QString &rootPath);
    void onFolderPicked();
    QString proposedPath() const;

    Transfer &m_transfer;
    QFileSystemModel *m_folders;
    FolderTreeFilter *m_tree;
    QString m_volume;  // root path of the drive list's volume
    QString m_folder;
    QPointer<frmExist> m_prompt;
};
