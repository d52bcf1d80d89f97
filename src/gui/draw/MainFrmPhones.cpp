// Phones in the hall: the server inside the program, started and stopped as the settings say, and the
// sign-in code's screen over the draw. The server works in its own thread; this window only hears of
// sign-ins through queued signals, between its own events.

#include "gui/draw/MainFrm.h"

#include "core/data/SqliteHelper.h"
#include "core/phone/PhoneServer.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingKeys.h"
#include "gui/draw/SignInCodeView.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"

#include <QApplication>
#include <QTimer>

namespace {

const QString RemoteBlockedText = QStringLiteral("抽奖电脑上有对话框或菜单打开着，请先在电脑上关闭它");

} // namespace

void TFrmMain::ApplyPhoneSettings()
{
    auto flag = [](const char *key, bool def) {
        return ReadIniBool(IniSettings::MainSection(), QString::fromLatin1(key), def, IniSettings::File());
    };
    FSession->SetSignedInOnly(flag(KeyDrawSignedInOnly, DrawSignedInOnlyDefault));
    if (!flag(KeyPhoneServer, PhoneServerDefault)) {
        if (FPhoneServer) {
            HideSignInCode();
            delete FPhoneServer;
            FPhoneServer = nullptr;
        }
        FPhoneListen.clear();
        return;
    }
    const int port = ReadIniInteger(IniSettings::MainSection(), QString::fromLatin1(KeyPhonePort), PhonePortDefault,
                                    IniSettings::File());
    const QString address =
        ReadIniString(IniSettings::MainSection(), QString::fromLatin1(KeyPhoneAddress), QString(), IniSettings::File())
            .trimmed();
    if (!FPhoneServer) {
        FPhoneServer = new TPhoneServer(this);
        connect(FPhoneServer, &TPhoneServer::failed, this, [this](const QString &why) { PhoneServerFailed(why); });
        connect(FPhoneServer, &TPhoneServer::signedIn, this,
                [this](qint64 nameId, const QString &, bool, int signedInCount, int participants) {
                    PhoneSignedIn(nameId, signedInCount, participants);
                });
        connect(FPhoneServer, &TPhoneServer::remoteSpace, this, [this](quint64 request) { RemoteSpace(request); });
        // Queued: the status line is set after the state changes, by the same handler.
        connect(
            FSession, &TDrawSession::statusChanged, FPhoneServer, [this] { PublishPhoneState(); },
            Qt::QueuedConnection);
        connect(FPhoneServer, &TPhoneServer::started, this, [this] {
            PublishPhoneState();
            FPhoneFailureTold.clear();
            if (pnlSignInCode)
                pnlSignInCode->SetAddress(FPhoneServer->PageUrl());
        });
    }
    FPhoneServer->SetOpenJoin(flag(KeyPhoneOpenJoin, PhoneOpenJoinDefault));
    const QString listen = QStringLiteral("%1:%2").arg(address).arg(port);
    if (listen == FPhoneListen)
        return; // listening there already (or told why not)
    FPhoneListen = listen;
    if (port < 1 || port > 65535) {
        PhoneServerFailed(
            QStringLiteral("手机签到没有开启：端口 %1 不可用，请在系统设置中填写 1 到 65535 之间的端口。").arg(port));
        return;
    }
    FPhoneServer->Start(address, quint16(port), GetFullPath(QString::fromUtf8(DataFolder::DatabaseFile)));
}

void TFrmMain::PhoneServerFailed(const QString &why)
{
    // Told once: the settings are applied again at every change, the failure stays the same.
    if (why == FPhoneFailureTold)
        return;
    FPhoneFailureTold = why;
    ShowError(why);
}

void TFrmMain::PhoneSignedIn(qint64 nameId, int signedInCount, int participants)
{
    FSession->NoteSignIn(nameId);
    if (pnlSignInCode)
        pnlSignInCode->SetCounts(signedInCount, participants);
}

void TFrmMain::NSignInCodeClick()
{
    if (pnlSignInCode && pnlSignInCode->isVisible()) {
        HideSignInCode();
        return;
    }
    if (!FPhoneServer || !FPhoneServer->Running()) {
        ShowMessage(QStringLiteral("手机签到没有开启，请先在“系统设置”的“手机互动”中开启。"));
        return;
    }
    if (!pnlSignInCode)
        pnlSignInCode = new TSignInCodeView(this);
    pnlSignInCode->SetAddress(FPhoneServer->PageUrl());
    ShowSignInCounts();
    pnlSignInCode->setGeometry(rect());
    pnlSignInCode->show();
    pnlSignInCode->raise();
}

void TFrmMain::ShowSignInCounts()
{
    // The count as it stands; sign-ins from now on come with their own counts.
    if (!pnlSignInCode)
        return;
    const auto counts =
        QueryTable(QStringLiteral("select (select count(*) from tb_SignIn), (select count(*) from tb_Name)"));
    pnlSignInCode->SetCounts(int(counts->FieldAsInteger(0)), int(counts->FieldAsInteger(1)));
}

void TFrmMain::HideSignInCode()
{
    if (pnlSignInCode)
        pnlSignInCode->hide();
}

void TFrmMain::NRemoteCodeClick()
{
    if (!FPhoneServer || !FPhoneServer->Running()) {
        ShowMessage(QStringLiteral("手机互动没有开启，请先在“系统设置”的“手机互动”中开启。"));
        return;
    }
    const QString base = FPhoneServer->PageUrl();
    ShowMessage(
        QStringLiteral("手机遥控口令：%1\n\n遥控页面：%2remote\n中奖名单页面：%2results\n\n口令每次启动程序时更换。")
            .arg(FPhoneServer->RemoteCode(), base));
}

void TFrmMain::PublishPhoneState()
{
    if (FPhoneServer)
        FPhoneServer->PublishState(PhoneStateText());
}

QString TFrmMain::PhoneStateText() const
{
    // Every prize drawn: the screen may still show the last draw's line under its box; the phones say it.
    const bool over = CurStatus() == GameOver || CurStatus() == ShowLucky;
    return over ? QStringLiteral("抽奖已全部结束") : lblCurrentPrize->text();
}

void TFrmMain::RemoteSpace(quint64 request)
{
    // The key reaches the draw screen only when no box or menu is open over it; the remote is no stronger.
    const auto blocked = [] { return QApplication::activeModalWidget() || QApplication::activePopupWidget(); };
    if (blocked()) {
        FPhoneServer->RefuseRemote(request, RemoteBlockedText);
        return;
    }
    // Run in turn with the key's own handlers, like the key.
    RunSerialized([this, request, blocked] {
        if (!FPhoneServer)
            return;
        if (blocked()) {
            FPhoneServer->RefuseRemote(request, RemoteBlockedText);
            return;
        }
        const bool stopping = CurStatus() == GameStart;
        auto answered = std::make_shared<bool>(false);
        const auto answer = [this, request, stopping, answered] {
            if (*answered || !FPhoneServer)
                return;
            *answered = true;
            PublishPhoneState();
            FPhoneServer->AnswerRemote(request, PhoneStateText(), stopping ? FLastRecorded : QStringList());
        };
        // A box the Space opens (every prize drawn, say) waits for the operator; the phone hears what the
        // Space did so far instead of waiting with it.
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, this, [answer] {
            if (QApplication::activeModalWidget())
                answer();
        });
        watch.start();
        SpacePressed();
        answer();
    });
}
