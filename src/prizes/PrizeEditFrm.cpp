/*
 * Builds the prize editor as a top-level dialog sized 80% of 739 by 463, that is 591 by 370.
 */
#include "prizes/PrizeEditFrm.h"

TfrmPrizeEdit::TfrmPrizeEdit(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmPrizeEdit"));
    setWindowTitle(QStringLiteral("编辑奖项"));
    resize(qRound(739 * 0.8), qRound(463 * 0.8));
}

void TfrmPrizeEdit::SetPrizeWindow(TFrmPrize *) {}
