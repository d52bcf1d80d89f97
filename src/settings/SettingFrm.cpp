/*
 * Builds the settings window as a top-level dialog sized 542 by 458.
 */
#include "settings/SettingFrm.h"

TfrmSetting::TfrmSetting(QWidget *parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("系统设置"));
    resize(qRound(678 * 0.8), qRound(572 * 0.8));
}
