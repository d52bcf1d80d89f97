/*
 * Builds the paste import as a top-level dialog sized 80% of 982 by 586, that is 786 by 469.
 */
#include "people/NameImportFrm.h"

TfrmNameImport::TfrmNameImport(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmNameImport"));
    setWindowTitle(QStringLiteral("导入名单"));
    resize(qRound(982 * 0.8), qRound(586 * 0.8));
}

void TfrmNameImport::SetNameWindow(TfrmName *) {}
