/*
 * Sets up the prize list as a top-level dialog sized 80% of 982 by 571, that is 786 by 457.
 */
#include "prizes/PrizeFrm.h"

TFrmPrize::TFrmPrize(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmPrize"));
    setWindowTitle(QStringLiteral("设置奖项"));
    resize(qRound(982 * 0.8), qRound(571 * 0.8));
}

TFrmPrize::~TFrmPrize() = default;

void TFrmPrize::SetPrizeEditor(TfrmPrizeEdit *) {}
