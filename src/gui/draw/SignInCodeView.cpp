/*
 * Shows the phone sign-in page's address as a QR code on a white square over a dark panel, with
 * the address and the sign-in count beneath it. SetAddress re-encodes the code and SetCounts
 * rebuilds the count text; both only repaint. CodeRect and paintEvent share the module arithmetic:
 * CodeRect makes the square an exact multiple of the module count, so paintEvent can divide it
 * back without a remainder.
 */
#include "gui/draw/SignInCodeView.h"

#include "core/phone/SignIn.h"

#include <QPainter>

namespace {
constexpr int QuietModules = 4; // the light border a reader needs around the code
}

TSignInCodeView::TSignInCodeView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSignInCode"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Fills the count text before the first paint, so the line under the code is never blank.
    SetCounts(0, 0);
}

void TSignInCodeView::SetAddress(const QString &url)
{
    FUrl = url;
    FCode = EncodeQr(url.toUtf8());
    update();
}

void TSignInCodeView::SetCounts(int signedIn, int participants)
{
    FCountText = SignedInCountText(signedIn, participants);
    update();
}

QRect TSignInCodeView::CodeRect() const
{
    // 60 % of the height, whole pixels per module so every module is as sharp as the next.
    const int modules = std::max(1, FCode.size + 2 * QuietModules);
    // The square is capped by 60 % of the height and 80 % of the width. For example, at 1920×1080
    // with a 29-module code: 37 modules, side = min(648, 1536) = 648, module = 17, s = 629.
    const int side = std::min(height() * 60 / 100, width() * 80 / 100);
    // At least one pixel per module, so on a tiny widget s can exceed side.
    const int module = std::max(1, side / modules);
    const int s = module * modules;
    // The square is centred across and starts 8 % down. In the example above it sits at (645, 86).
    return QRect((width() - s) / 2, height() * 8 / 100, s, s);
}

void TSignInCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    const QRect code = CodeRect();
    p.fillRect(code, Qt::white);
    if (FCode.size > 0) {
        // Exact, because CodeRect's width is module × modules. An empty code draws only the white
        // square.
        const int module = code.width() / (FCode.size + 2 * QuietModules);
        const int origin = QuietModules * module;
        for (int y = 0; y < FCode.size; ++y)
            for (int x = 0; x < FCode.size; ++x)
                if (FCode.Dark(x, y))
                    p.fillRect(code.x() + origin + x * module, code.y() + origin + y * module, module, module,
                               Qt::black);
    }
    QFont font = p.font();
    font.setPixelSize(std::max(16, height() / 20));
    p.setFont(font);
    p.setPen(Qt::white);
    const int line = QFontMetrics(font).height();
    // The text starts half a line below the code and gets three lines of room for its two lines.
    const QRect below(0, code.bottom() + line / 2, width(), line * 3);
    p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("手机扫码签到：%1\n%2").arg(FUrl, FCountText));
}
