/*
 * Sets up the participant list as a top-level dialog named frmName, sized 80% of its 918 by 600
 * layout, that is 734 by 480.
 */
#include "people/NameFrm.h"

TfrmName::TfrmName(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmName"));
    setWindowTitle(QStringLiteral("设置名单"));
    resize(qRound(918 * 0.8), qRound(600 * 0.8));
}

TfrmName::~TfrmName() = default;

void TfrmName::SetHelperWindows(TfrmNameImport *, TfrmCreateNum *) {}

void TfrmName::ShowNameList(bool) {}

void TfrmName::btnExportLuckyClick() {}
