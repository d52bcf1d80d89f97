#include "gui/widgets/SearchFileHelper.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace {

// A sub-folder that carries nothing besides being a folder. A hidden folder or a link to a folder is
// more than that, the way a folder with a further attribute is, so it is listed.
bool IsPlainFolder(const QFileInfo &entry)
{
    return entry.isDir() && !entry.isSymLink() && !entry.fileName().startsWith('.');
}

} // namespace

void LoadFileList(const QString &folder, QComboBox *list)
{
    list->clear();
    if (folder.isEmpty())
        return; // QDir("") would be the current folder
    const QDir dir(folder);
    // System admits sockets, pipes and dangling links: every kind of entry takes part.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (!IsPlainFolder(entry))
            list->addItem(entry.fileName());
    }
}
