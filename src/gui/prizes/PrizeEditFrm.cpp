#include "gui/prizes/PrizeEditFrm.h"

#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/PrizeRule.h"
#include "core/data/SqliteHelper.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DigitEdit.h"
#include "gui/widgets/FormHelper.h"
#include "gui/widgets/SearchFileHelper.h"
#include "gui/widgets/ShellHelper.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

const QString NoPicture = QStringLiteral("不显示奖品图片");
const QString PlanInvalid = QStringLiteral("设置有误");

// The height of the rule's block under the picture and the fields; what was below it moves down by it.
constexpr int RuleBlock = 150;

QString PrizePicFolder()
{
    return DataFolder::ProgramDir() + QString::fromUtf8(DataFolder::PrizePicDir);
}

// Sets a text only when it differs, so that the plan preview runs exactly when a count changes.
void SetTextIfChanged(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// A label or edit at a design position and width, with the height it asks for.
void Place(QWidget *w, int x, int y, int width)
{
    w->setGeometry(D(x), D(y), D(width), w->sizeHint().height());
}

} // namespace

std::optional<int> CountValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QChar('0') || c > QChar('9'))
            return std::nullopt;
    }
    qsizetype first = 0;
    while (first < text.size() - 1 && text[first] == QChar('0'))
        ++first;
    const QStringView digits = QStringView(text).mid(first);
    if (digits.size() > 10) // more digits than 2147483647 has
        return std::nullopt;
    const qint64 value = digits.toLongLong();
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

namespace {

// What is wrong with a count field that holds no whole number in range: the same words in the preview
// and when the input is checked.
QString AllNumProblem(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("请输入中奖名额！")
                          : QStringLiteral("中奖名额必须是 1 到 2147483647 之间的整数！");
}

QString PerNumProblem(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("请输入每次抽取名额！")
                          : QStringLiteral("每次抽取名额必须是 1 到 2147483647 之间的整数！");
}

} // namespace

TPrizePlanText PrizePlanText(const QString &allNum, const QString &perNum)
{
    // A count that is no whole number in range (emptied while typing, pasted text, too many digits) is
    // reported like the other faulty settings instead of stopping the preview with a conversion error.
    const std::optional<int> a = CountValue(allNum);
    if (!a)
        return {PlanInvalid, AllNumProblem(allNum)};
    const std::optional<int> b = CountValue(perNum);
    if (!b)
        return {PlanInvalid, PerNumProblem(perNum)};
    if (*b == 0)
        return {PlanInvalid, QStringLiteral("每次抽取名额不能为0！")};
    if (*a < *b)
        return {PlanInvalid, QStringLiteral("中奖名额不能小于每次抽取名额！")};

    const qint64 total = *a;
    const qint64 per = *b;
    const qint64 draws = (total + per - 1) / per;
    const qint64 rest = total % per;
    QString text = QStringLiteral("该奖项分成 ") + QString::number(draws) + QStringLiteral(" 次抽取：");
    if (rest == 0) {
        text += QStringLiteral("每次抽取 ") + QString::number(per) + QStringLiteral(" 名！");
    } else {
        text += QStringLiteral("前 ") + QString::number(draws - 1) + QStringLiteral(" 次每次抽取 ") +
                QString::number(per) + QStringLiteral(" 个名额，") + QStringLiteral("最后一次抽取 ") +
                QString::number(rest) + QStringLiteral(" 个名额！");
    }
    return {text, QString()};
}

// --- The dialog ---------------------------------------------------------------------------------------

TfrmPrizeEdit::TfrmPrizeEdit(QWidget *parent)
    : TChildWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPrizeEdit"));
    setWindowTitle(QStringLiteral("编辑奖项"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 15));
    setFixedSize(D(739), D(463 + RuleBlock));
    CreateControls();
    SetTabOrder();
    SetMode(TMode::Add);
    ConnectEvents();
    edtTitle->setFocus();
    // FormCreate
    RunGuarded([this] { LoadPicList(); });
}

void TfrmPrizeEdit::CreateControls()
{
    imgPrize = Named(new QLabel(this), "imgPrize");
    imgPrize->setGeometry(D(17), D(14), D(321), D(322));
    imgPrize->setScaledContents(true); // the picture is stretched to fill the box
    imgPrize->setFrameShape(QFrame::StyledPanel);

    lbl1 = MakeLabel(this, "lbl1", QStringLiteral("奖项名称:"), 370, 26);
    edtTitle = Named(new QLineEdit(this), "edtTitle");
    Place(edtTitle, 447, 21, 229);

    // The spinners sit inside the edits' designed width, at their right, as a bound spinner does.
    lbl2 = MakeLabel(this, "lbl2", QStringLiteral("中奖名额:"), 370, 76);
    edtAllNum = new TDigitEdit(QStringLiteral("edtAllNum"), this);
    edtAllNum->setText(QStringLiteral("1"));
    Place(edtAllNum, 447, 71, 229);
    edtAllNum->resize(edtAllNum->width() - D(17), edtAllNum->height());
    ud1 = new TUpDown(QStringLiteral("ud1"), edtAllNum, this);
    ud1->SetRange(1, 100);

    lbl4 = MakeLabel(this, "lbl4", QStringLiteral("每次抽取:"), 370, 126);
    edtPerNum = new TDigitEdit(QStringLiteral("edtPerNum"), this);
    edtPerNum->setText(QStringLiteral("1"));
    Place(edtPerNum, 447, 121, 229);
    edtPerNum->resize(edtPerNum->width() - D(17), edtPerNum->height());
    ud2 = new TUpDown(QStringLiteral("ud2"), edtPerNum, this);
    ud2->SetRange(1, 100);

    lbl6 = MakeLabel(this, "lbl6", QStringLiteral("奖品名称:"), 370, 176);
    edtPrizeTitle = Named(new QLineEdit(this), "edtPrizeTitle");
    Place(edtPrizeTitle, 447, 171, 229);

    lbl7 = MakeLabel(this, "lbl7", QStringLiteral("奖品图片:"), 370, 226);
    cbbPicName = Named(new QComboBox(this), "cbbPicName");
    cbbPicName->setToolTip(QStringLiteral("显示【奖品图片】文件夹下的图片"));
    cbbPicName->setMaxVisibleItems(16);
    Place(cbbPicName, 447, 221, 229);

    btnOpenPicFolder = MakeButton(this, "btnOpenPicFolder", QStringLiteral("打开图片夹"), 447, 273, 110, 32);
    btnOpenPicFolder->setToolTip(QStringLiteral("打开【奖品图片】文件夹"));
    btnRefreshPicList = MakeButton(this, "btnRefreshPicList", QStringLiteral("刷新图片列表"), 567, 273, 109, 32);

    lblID = MakeLabel(this, "lblID", QStringLiteral("0"), 0, 0);
    lblID->hide();

    lbl10 = MakeLabel(this, "lbl10", QStringLiteral("抽奖范围:"), 17, 356);
    cbbRange = Named(new QComboBox(this), "cbbRange");
    cbbRange->addItem(QStringLiteral("全部人员"));
    cbbRange->addItem(QStringLiteral("只限勾选的分组"));
    cbbRange->addItem(QStringLiteral("勾选的分组以外的人员"));
    cbbRange->setToolTip(QStringLiteral("每个有资格的人中奖机会相同；抽奖时屏幕上显示本奖项的抽取范围"));
    Place(cbbRange, 93, 351, 245);
    lstGroups = Named(new QListWidget(this), "lstGroups");
    lstGroups->setAccessibleName(QStringLiteral("分组"));
    lstGroups->setGeometry(D(370), D(351), D(306), D(RuleBlock - 14));

    const int y = RuleBlock; // the rest of the dialog, below the rule
    lbl9 = MakeLabel(this, "lbl9", QStringLiteral("抽奖说明:"), 17, 360 + y);
    lblPrizeTimes = MakeLabel(this, "lblPrizeTimes", QStringLiteral("暂无说明"), 93, 360 + y);
    lblPrizeTimes->setFont(PixelFont(QStringLiteral("Tahoma"), 17));
    lblPrizeTimes->setGeometry(D(93), D(360 + y), D(739 - 93 - 10), QFontMetrics(lblPrizeTimes->font()).height());
    SetRed(lblPrizeTimes);

    bvl1 = Named(new QFrame(this), "bvl1");
    bvl1->setFrameShape(QFrame::HLine);
    bvl1->setFrameShadow(QFrame::Sunken);
    bvl1->setGeometry(D(10), D(391 + y), D(739 - 20), 2);

    lblMsg = MakeLabel(this, "lblMsg", QString(), 10, 415 + y);
    lblMsg->setFont(PixelFont(QStringLiteral("Tahoma"), 17));
    lblMsg->resize(D(460 - 10 - 8), QFontMetrics(lblMsg->font()).height());
    SetRed(lblMsg);
    btnSave = MakeButton(this, "btnSave", QStringLiteral("增加"), 460, 414 + y, 103, 32, 11);
    btnSave->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("取消"), 573, 414 + y, 103, 32, 2);
}

void TfrmPrizeEdit::SetTabOrder()
{
    QWidget *const order[] = {edtTitle,          edtPrizeTitle, cbbPicName,       btnSave, btnCancel,
                              edtPerNum,         edtAllNum,     btnOpenPicFolder, ud1,     ud2,
                              btnRefreshPicList, cbbRange,      lstGroups};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmPrizeEdit::ConnectEvents()
{
    auto guarded = [this](void (TfrmPrizeEdit::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    // Both count edits: typing, the spinners and the program's own assignments all refresh the preview.
    connect(edtAllNum, &QLineEdit::textChanged, this, guarded(&TfrmPrizeEdit::edtAllNumChange));
    connect(edtPerNum, &QLineEdit::textChanged, this, guarded(&TfrmPrizeEdit::edtAllNumChange));
    // Only the operator's choice loads a picture; a refill of the list keeps the preview.
    connect(cbbPicName, &QComboBox::activated, this, guarded(&TfrmPrizeEdit::cbbPicNameChange));
    connect(btnSave, &QPushButton::clicked, this, guarded(&TfrmPrizeEdit::btnSaveClick));
    connect(cbbRange, &QComboBox::currentIndexChanged, this, guarded(&TfrmPrizeEdit::cbbRangeChange));
    connect(btnCancel, &QPushButton::clicked, this, guarded(&TfrmPrizeEdit::btnCancelClick));
    connect(btnOpenPicFolder, &QPushButton::clicked, this, guarded(&TfrmPrizeEdit::btnOpenPicFolderClick));
    connect(btnRefreshPicList, &QPushButton::clicked, this, guarded(&TfrmPrizeEdit::btnRefreshPicListClick));
}

void TfrmPrizeEdit::SetMode(TMode mode)
{
    FMode = mode;
    btnSave->setText(mode == TMode::Add ? QStringLiteral("增加") : QStringLiteral("修改"));
}

void TfrmPrizeEdit::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        edtTitle->setFocus();
        RunGuarded([this] { LoadGroups(FMode == TMode::Edit ? ReadPrizeRule(Fid) : TPrizeRule()); });
    }
    TChildWindow::showEvent(event);
}

void TfrmPrizeEdit::hideEvent(QHideEvent *event)
{
    // Every close ends here, whether by cancel, Esc, the title bar or a saved change.
    if (!event->spontaneous())
        RunGuarded([this] { FormClose(); });
    QDialog::hideEvent(event);
}

// --- Handlers ---------------------------------------------------------------------------------------

void TfrmPrizeEdit::FormClose()
{
    ClearData();
}

void TfrmPrizeEdit::btnSaveClick()
{
    // Each of them validates first and stops on a fault.
    if (FMode == TMode::Add)
        AddPrize();
    else
        EditPrize();
}

void TfrmPrizeEdit::btnCancelClick()
{
    close();
}

void TfrmPrizeEdit::btnOpenPicFolderClick()
{
    OpenWithShell(PrizePicFolder());
}

void TfrmPrizeEdit::btnRefreshPicListClick()
{
    LoadPicList();
}

void TfrmPrizeEdit::cbbPicNameChange()
{
    ShowPicture(cbbPicName->currentText());
}

void TfrmPrizeEdit::edtAllNumChange()
{
    ShowPrizeTimes();
}

// --- Operations -------------------------------------------------------------------------------------

void TfrmPrizeEdit::InitData(const TPrizeRow *prize)
{
    if (!prize)
        return;
    Fid = prize->id;
    lblID->setText(QString::number(Fid));
    edtTitle->setText(prize->title);
    SetTextIfChanged(edtAllNum, prize->allNum);
    SetTextIfChanged(edtPerNum, prize->perNum);
    edtPrizeTitle->setText(prize->prizeTitle);
    const QString picName = prize->picName;
    int found = -1;
    for (int i = 0; i < cbbPicName->count() && found < 0; ++i) {
        if (cbbPicName->itemText(i) == picName) // letter case counts
            found = i;
    }
    cbbPicName->setCurrentIndex(found);
    ShowPicture(picName);
    LoadGroups(ReadPrizeRule(Fid));
}

void TfrmPrizeEdit::LoadGroups(const TPrizeRule &rule)
{
    QStringList groups = GroupsPresent();
    // A group of the rule that nobody is in now stays in the list, ticked, so it is not dropped unseen.
    for (const QString &g : rule.groups) {
        if (!groups.contains(g))
            groups << g;
    }
    lstGroups->clear();
    for (const QString &g : std::as_const(groups)) {
        auto *item = new QListWidgetItem(g, lstGroups);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(rule.groups.contains(g) ? Qt::Checked : Qt::Unchecked);
    }
    cbbRange->setCurrentIndex(static_cast<int>(rule.mode));
    cbbRangeChange();
}

void TfrmPrizeEdit::cbbRangeChange()
{
    lstGroups->setEnabled(cbbRange->currentIndex() != static_cast<int>(TRuleMode::Everyone));
}

void TfrmPrizeEdit::LoadPicList()
{
    LoadFileList(PrizePicFolder(), cbbPicName);
    cbbPicName->addItem(NoPicture);
    cbbPicName->setCurrentIndex(-1); // the first item added to an empty list would be selected
}

void TfrmPrizeEdit::ShowPicture(const QString &picName)
{
    // A file that cannot be read as a picture leaves the box empty, like a missing one, so that the
    // prize can still be edited.
    const QString path = PrizePicFolder() + picName;
    QPixmap picture;
    if (QFileInfo(path).isFile())
        picture.load(path);
    if (picture.isNull())
        imgPrize->clear();
    else
        imgPrize->setPixmap(picture);
}

void TfrmPrizeEdit::ClearData()
{
    edtTitle->clear();
    SetTextIfChanged(edtAllNum, QStringLiteral("1"));
    SetTextIfChanged(edtPerNum, QStringLiteral("1"));
    edtPrizeTitle->clear();
    cbbPicName->setCurrentIndex(-1);
    imgPrize->clear();
    cbbRange->setCurrentIndex(0);
    for (int i = 0; i < lstGroups->count(); ++i)
        lstGroups->item(i)->setCheckState(Qt::Unchecked);
}

bool TfrmPrizeEdit::CheckData()
{
    auto refuse = [this](const QString &message, QWidget *edit) {
        lblMsg->setText(message);
        edit->setFocus();
        return false;
    };

    FTitle = edtTitle->text();
    if (FTitle.isEmpty())
        return refuse(QStringLiteral("请输入奖项名称！"), edtTitle);
    // A count is a whole number from 1 up; what goes into the statement is its plain decimal form, so
    // leading zeros are dropped and no text of zeros can pass as a count.
    const std::optional<int> allNum = CountValue(edtAllNum->text());
    if (!allNum)
        return refuse(AllNumProblem(edtAllNum->text()), edtAllNum);
    if (*allNum == 0)
        return refuse(QStringLiteral("请输入中奖名额！"), edtAllNum);
    FAllNum = *allNum;
    const std::optional<int> perNum = CountValue(edtPerNum->text());
    if (!perNum)
        return refuse(PerNumProblem(edtPerNum->text()), edtPerNum);
    if (*perNum == 0)
        return refuse(QStringLiteral("请输入每次抽取名额！"), edtPerNum);
    FPerNum = *perNum;
    if (*allNum < *perNum)
        return refuse(QStringLiteral("总中奖名额不能小于每次抽取名额！"), edtAllNum);
    FPrizeTitle = edtPrizeTitle->text();
    FPicName = cbbPicName->currentText() == NoPicture ? QString() : cbbPicName->currentText();
    FRule = {static_cast<TRuleMode>(std::clamp(cbbRange->currentIndex(), 0, 2)), {}};
    if (FRule.mode != TRuleMode::Everyone) {
        for (int i = 0; i < lstGroups->count(); ++i) {
            if (lstGroups->item(i)->checkState() == Qt::Checked)
                FRule.groups << lstGroups->item(i)->text();
        }
        FRule.groups.sort();
        if (FRule.groups.isEmpty())
            return refuse(QStringLiteral("请勾选抽奖范围的分组！"), lstGroups);
    }
    FSort = GetNextValue(QStringLiteral("tb_Prize"), QStringLiteral("Sort"));
    return true;
}

void TfrmPrizeEdit::AddPrize()
{
    if (!CheckData())
        return;
    // The prize and its rule together, or neither.
    bool saved = false;
    {
        TSQLiteBatch batch;
        saved = InsertPrize(FTitle, FAllNum, FPerNum, FPrizeTitle, FPicName, FSort) &&
                SavePrizeRule(QueryTable(QStringLiteral("select max(id) from tb_Prize"))->FieldAsInteger(0), FRule);
        if (saved)
            saved = batch.Commit();
        else
            batch.Rollback();
    }
    if (saved) {
        // Reset first: the reset's preview clears the message label when it changes a count.
        ClearData();
        lblMsg->setText(QStringLiteral("新增成功！"));
        Q_EMIT prizesChanged();
        WarnIfNotShownWhole();
        edtTitle->setFocus(); // ready for the next prize
    } else {
        lblMsg->setText(QStringLiteral("新增失败！"));
    }
}

void TfrmPrizeEdit::EditPrize()
{
    if (!CheckData())
        return;
    // The prize may have started rolling since the editor opened: what it draws from stays as it is.
    if (RefusedWhileRolling(QString::number(Fid)))
        return;
    bool saved = false;
    {
        TSQLiteBatch batch;
        saved = UpdatePrize(Fid, FTitle, FAllNum, FPerNum, FPrizeTitle, FPicName) && SavePrizeRule(Fid, FRule);
        if (saved)
            saved = batch.Commit();
        else
            batch.Rollback();
    }
    if (saved) {
        ClearData();
        lblMsg->setText(QStringLiteral("修改成功！"));
        Q_EMIT prizesChanged();
        WarnIfNotShownWhole();
        accept();
    } else {
        lblMsg->setText(QStringLiteral("修改失败！"));
    }
}

void TfrmPrizeEdit::WarnIfNotShownWhole()
{
    if (!FShownWhole)
        return;
    if (const int whole = FShownWhole(); whole > 0 && FPerNum > whole)
        ShowMessage(
            QStringLiteral("每次抽取 %1 名，超过了抽奖屏幕能完整显示的 %2 名。抽奖时屏幕只显示前面的名字和“…等 %1 "
                           "名”，全部 %1 名仍都记为中奖。可以把每次抽取改为不超过 %2 名。")
                .arg(FPerNum)
                .arg(whole));
}

void TfrmPrizeEdit::ShowPrizeTimes()
{
    const TPrizePlanText plan = PrizePlanText(edtAllNum->text(), edtPerNum->text());
    lblMsg->setText(plan.message);
    // Long counts make a long plan: it shrinks, and wraps when it must, but stays whole.
    SetFittedText(lblPrizeTimes, plan.plan, 17, TOverflow::Wrap);
}
