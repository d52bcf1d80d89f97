#pragma once
// Fills a drop-down list with the names of a folder's entries (the picture choosers use it).

#include <QString>

class QComboBox;

// Replaces the list's items by the names of the folder's entries, in the order the file system
// returns them. Plain sub-folders are left out; hidden sub-folders (name starting with '.') and
// links to folders are listed like files. A missing or unreadable folder leaves the list empty.
void LoadFileList(const QString &folder, QComboBox *list);
