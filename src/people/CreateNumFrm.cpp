/*
 * Builds the number generator as a top-level dialog sized 80% of 730 by 384, that is 584 by 307.
 */
#include "people/CreateNumFrm.h"

TfrmCreateNum::TfrmCreateNum(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCreateNum"));
    setWindowTitle(QStringLiteral("自动生成号码"));
    resize(qRound(730 * 0.8), qRound(384 * 0.8));
}

void TfrmCreateNum::SetNameWindow(TfrmName *) {}
