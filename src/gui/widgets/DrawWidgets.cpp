#include "gui/widgets/DrawWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCache>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// What a screen reader, or any tool reading the screen, finds of a painted label: static text whose
// name is the text shown, line by line.
class TDrawLabelAccessible : public QAccessibleWidget {
public:
    explicit TDrawLabelAccessible(TDrawLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const TDrawLabel *>(widget())->lines().join(QLatin1Char('\n'));
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *DrawLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TDrawLabel") && object && object->isWidgetType())
        return new TDrawLabelAccessible(static_cast<TDrawLabel *>(object));
    return nullptr;
}

// The outline: dark enough against yellow and gold alike, and about 1/28 of the text's height thick.
const QColor OutlineColor(0x20, 0x10, 0x00, 0xD0);

int OutlineWidth(const QFont &font)
{
    return std::max(1, qRound(QFontInfo(font).pixelSize() / 28.0));
}

// An emoji brings its own colours and needs no outline; outlining it would also make the font engine
// draw it without them afterwards.
bool IsPicture(const QString &glyph)
{
    const QList<uint> points = glyph.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) {
        return QChar::category(char32_t(c)) == QChar::Symbol_Other || (c >= 0x1F000 && c <= 0x1FAFF);
    });
}

// Whether a text looks the same drawn a character at a time: no script in it joins or reorders its
// letters (Chinese, Latin and emoji names; not Arabic or Devanagari).
bool DrawnCharacterByCharacter(const QString &text)
{
    for (const QChar c : text) {
        switch (c.script()) {
        case QChar::Script_Unknown: // surrogates: emoji and the rarer Chinese characters
        case QChar::Script_Common:
        case QChar::Script_Inherited:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Han:
        case QChar::Script_Hangul:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Bopomofo: continue;
        default: return false;
        }
    }
    return true;
}

} // namespace

// Qt's painter keeps glyphs in its cache only up to 64 pixels; larger ones (the names on a 4K wall) it
// fills as outlines at every paint, some tens of milliseconds a screen. Each character drawn once into
// a pixmap is blitted instead. Characters are laid side by side by their advances (names need no
// shaping across characters); the pixmaps together stay under a fixed budget.
class TGlyphCache {
public:
    TGlyphCache(const QFont &font, const QColor &color, qreal ratio, int outline)
        : FFont(font), FColor(color), FMetrics(font), FRatio(ratio), FPad(FMetrics.height() / 4), FOutline(outline)
    {
        FGlyphs.setMaxCost(48 * 1024); // KB
    }

    // Draws the text from `x` on the baseline `baseline`.
    void Draw(QPainter &p, int x, int baseline, const QString &text)
    {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype start = 0, end = graphemes.toNextBoundary(); end > start;
             start = end, end = graphemes.toNextBoundary()) {
            const QString glyph = text.mid(start, end - start);
            const int advance = FMetrics.horizontalAdvance(glyph);
            if (!glyph.trimmed().isEmpty())
                p.drawPixmap(x - FPad, baseline - FMetrics.ascent() - FPad, Glyph(glyph, advance));
            x += advance;
        }
    }

private:
    const QPixmap &Glyph(const QString &glyph, int advance)
    {
        if (const QPixmap *kept = FGlyphs.object(glyph))
            return *kept;
        const QSize size(advance + 2 * FPad, FMetrics.height() + 2 * FPad);
        auto *pixmap = new QPixmap(size * FRatio);
        pixmap->setDevicePixelRatio(FRatio);
        pixmap->fill(Qt::transparent);
        QPainter painter(pixmap);
        if (FOutline > 0 && !IsPicture(glyph)) {
            // Drawn once with the glyph, so the outline costs nothing at a repaint.
            QPainterPath path;
            path.addText(FPad, FPad + FMetrics.ascent(), FFont, glyph);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.strokePath(path, QPen(OutlineColor, 2 * FOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        painter.setFont(FFont);
        painter.setPen(FColor);
        painter.drawText(FPad, FPad + FMetrics.ascent(), glyph);
        painter.end();
        const int cost = std::max(1, int(qint64(pixmap->width()) * pixmap->height() * 4 / 1024));
        FGlyphs.insert(glyph, pixmap, cost);
        return *FGlyphs.object(glyph);
    }

    QFont FFont;
    QColor FColor;
    QFontMetrics FMetrics;
    qreal FRatio;
    int FPad;
    int FOutline; // pixels; 0: none
    QCache<QString, QPixmap> FGlyphs;
};

TDrawLabel::~TDrawLabel() = default;

TDrawLabel::TDrawLabel(const QString &name, QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(DrawLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(name);
    setAttribute(Qt::WA_TranslucentBackground);
    Relayout();
}

void TDrawLabel::setText(const QString &text)
{
    if (text == FText && FColumns == 1 && FScale == 1.0)
        return;
    FText = text;
    FColumns = 1;
    UseFont(1.0);
    Relayout();
    QAccessibleEvent changed(this, QAccessible::NameChanged); // costs nothing while no reader listens
    QAccessible::updateAccessibility(&changed);
}

void TDrawLabel::setWrapWidth(int width, bool alignLeft)
{
    FWrapWidth = width;
    FAlignLeft = alignLeft;
    Relayout();
}

void TDrawLabel::setTextFont(const QFont &font)
{
    FBaseFont = font;
    FColumns = 1;
    FScale = 0; // set anew
    UseFont(1.0);
    Relayout();
}

void TDrawLabel::setColumnText(const QStringList &lines, int columns, double scale, int gap)
{
    FText = lines.join(QStringLiteral("\r\n"));
    FColumns = std::max(1, columns);
    FGap = std::max(0, gap);
    UseFont(scale);
    Relayout();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TDrawLabel::UseFont(double scale)
{
    if (scale == FScale)
        return;
    FScale = scale;
    FGlyphs.reset();
    QFont scaled = FBaseFont;
    if (scale != 1.0) {
        if (FBaseFont.pixelSize() > 0)
            scaled.setPixelSize(std::max(1, int(FBaseFont.pixelSize() * scale)));
        else
            scaled.setPointSizeF(std::max(1.0, FBaseFont.pointSizeF() * scale));
    }
    setFont(scaled);
}

QRect TDrawLabel::lineRect(int line) const
{
    if (line < 0 || line >= FLines.size() || FRows <= 0)
        return {};
    const int column = line / FRows, row = line % FRows;
    const int lineWidth = FLineWidths[size_t(line)];
    const int left = column * (FColumnWidth + FGap) + (FAlignLeft ? 0 : (FColumnWidth - lineWidth) / 2);
    return {left, row * FLineHeight, lineWidth, FLineHeight};
}

void TDrawLabel::setOutlined(bool on)
{
    if (on == FOutlined)
        return;
    FOutlined = on;
    FGlyphs.reset();
    FShaped.clear();
    update();
}

const TDrawLabel::TShapedLine &TDrawLabel::Shaped(int line)
{
    if (FShaped.size() != size_t(FLines.size()))
        FShaped.assign(size_t(FLines.size()), std::nullopt);
    std::optional<TShapedLine> &shaped = FShaped[size_t(line)];
    if (!shaped) {
        QTextLayout layout(FLines[line], font());
        layout.beginLayout();
        const QTextLine textLine = layout.createLine();
        layout.endLayout();
        shaped = TShapedLine{layout.glyphRuns(), textLine.isValid() ? textLine.ascent() : 0};
    }
    return *shaped;
}

void TDrawLabel::setTextColor(const QColor &color)
{
    if (color != FColor)
        FGlyphs.reset();
    FColor = color;
    update();
}

void TDrawLabel::Relayout()
{
    QString t = FText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    if (t.endsWith('\n'))
        t.chop(1); // a break after the last line ends it; it starts no further line
    const QFontMetrics fm(font());
    FLines.clear();
    for (const QString &line : t.split('\n')) {
        if (FWrapWidth <= 0 || fm.horizontalAdvance(line) <= FWrapWidth) {
            FLines << line;
            continue;
        }
        // Broken where the width runs out: names in Chinese have no blanks to break at.
        QString rest = line;
        while (!rest.isEmpty()) {
            qsizetype fit = 1;
            while (fit < rest.size() && fm.horizontalAdvance(rest.left(fit + 1)) <= FWrapWidth)
                ++fit;
            if (fit < rest.size() && rest[fit - 1].isHighSurrogate())
                ++fit; // never split a character
            FLines << rest.left(fit);
            rest = rest.mid(fit);
        }
    }
    FLineHeight = fm.height();
    FShaped.clear();
    FLineWidths.clear();
    FColumnWidth = 0;
    for (const QString &line : FLines) {
        FLineWidths.push_back(fm.horizontalAdvance(line));
        FColumnWidth = std::max(FColumnWidth, FLineWidths.back());
    }
    const int lineCount = static_cast<int>(FLines.size());
    const int columns = std::clamp(FColumns, 1, std::max(1, lineCount));
    FRows = (lineCount + columns - 1) / columns;
    resize(columns * FColumnWidth + (columns - 1) * FGap, FLineHeight * FRows);
    update();
}

void TDrawLabel::paintEvent(QPaintEvent *event)
{
    if (FLineHeight <= 0)
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(FColor);
    const QFontMetrics fm(font());
    // Outlined text comes from the label's glyphs at every size: the outline is drawn once per character,
    // and a repaint costs what it costs without it.
    const bool large = QFontInfo(font()).pixelSize() > 64;
    if ((large || FOutlined) && !FGlyphs)
        FGlyphs =
            std::make_unique<TGlyphCache>(font(), FColor, devicePixelRatioF(), FOutlined ? OutlineWidth(font()) : 0);
    const int outline = FOutlined ? OutlineWidth(font()) : 0;
    // Only the rows inside the exposed area: a board may hold thousands of lines.
    const int first = std::max(0, event->rect().top() / FLineHeight);
    const int last = std::min(FRows - 1, event->rect().bottom() / FLineHeight);
    for (int column = 0; column * FRows < FLines.size(); ++column) {
        for (int row = first; row <= last; ++row) {
            const int line = column * FRows + row;
            if (line >= FLines.size())
                break;
            const QRect r = lineRect(line);
            if (FGlyphs && (large || DrawnCharacterByCharacter(FLines[line]))) {
                FGlyphs->Draw(p, r.left(), r.top() + fm.ascent(), FLines[line]);
            } else if (outline > 0) {
                // A script whose letters join: shaped once, drawn dark around the line, then in its colour.
                const TShapedLine &shaped = Shaped(line);
                const QPointF origin(r.left(), r.top() + fm.ascent() - shaped.ascent);
                p.setPen(OutlineColor);
                for (int dy = -outline; dy <= outline; dy += outline)
                    for (int dx = -outline; dx <= outline; dx += outline)
                        if (dx != 0 || dy != 0)
                            for (const QGlyphRun &run : shaped.runs)
                                p.drawGlyphRun(origin + QPointF(dx, dy), run);
                p.setPen(FColor);
                for (const QGlyphRun &run : shaped.runs)
                    p.drawGlyphRun(origin, run);
            } else {
                p.drawText(r.left(), r.top() + fm.ascent(), FLines[line]);
            }
        }
    }
}

void TDrawLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT doubleClicked();
}

void TDrawLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    Q_EMIT mouseReleased();
}

void TDrawLabel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT mouseLeft();
}

TDrawImage::TDrawImage(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TDrawImage::setPicture(const QPixmap &picture)
{
    FPicture = picture;
    FScaled = QPixmap();
    update();
}

void TDrawImage::paintEvent(QPaintEvent *event)
{
    if (FPicture.isNull())
        return;
    const QSize target = size() * devicePixelRatioF();
    if (FScaled.size() != target) {
        FScaled = FPicture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        FScaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter p(this);
    p.drawPixmap(event->rect(), FScaled,
                 QRectF(QPointF(event->rect().topLeft()) * devicePixelRatioF(),
                        QSizeF(event->rect().size()) * devicePixelRatioF()));
}

void TDrawImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT doubleClicked();
}

namespace {

// The reader a picture file's extension names; empty for an extension the program does not show.
QByteArray FormatOfExtension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe"))
        return "jpeg";
    if (suffix == QLatin1String("png") || suffix == QLatin1String("gif") || suffix == QLatin1String("bmp") ||
        suffix == QLatin1String("ico"))
        return suffix.toLatin1();
    return {};
}

} // namespace

bool CanLoadPicture(const QString &path)
{
    const QByteArray format = FormatOfExtension(path);
    if (format.isEmpty())
        return false;
    QImageReader reader(path, format);
    reader.setDecideFormatFromContent(false);
    if (reader.canRead())
        return true;
    QImageReader byContent(path);
    byContent.setDecideFormatFromContent(true);
    return byContent.canRead();
}

QPixmap LoadPicture(const QString &path)
{
    const QByteArray format = FormatOfExtension(path);
    if (format.isEmpty())
        throw std::runtime_error(QStringLiteral("无法显示图片 %1：不支持这种图片格式").arg(path).toStdString());
    QImageReader reader(path, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) {
        // A picture saved under another extension (a PNG named .jpg): read by its content.
        QImageReader byContent(path);
        byContent.setDecideFormatFromContent(true);
        image = byContent.read();
    }
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("无法显示图片 %1：%2").arg(path, reader.errorString()).toStdString());
    return QPixmap::fromImage(image);
}

QColor ToQColor(int32_t color)
{
    const auto c = static_cast<uint32_t>(color);
    if (c == 0x1FFFFFFFu)
        return Qt::transparent;
    if (c == 0x20000000u)
        return QPalette().color(QPalette::WindowText);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        const QPalette pal;
        switch (c & 0xFFu) {
        case 5: return pal.color(QPalette::Base); // clWindow
        case 13:
        case 29: return pal.color(QPalette::Highlight); // clHighlight, clMenuHighlight
        case 14: return pal.color(QPalette::HighlightedText);
        case 15:
        case 4:
        case 30: return pal.color(QPalette::Button); // clBtnFace, clMenu, clMenuBar
        case 16: return pal.color(QPalette::Dark);
        case 17: return pal.color(QPalette::PlaceholderText);
        case 18:
        case 7: return pal.color(QPalette::ButtonText);
        case 20:
        case 22: return pal.color(QPalette::Light);
        case 21: return pal.color(QPalette::Shadow);
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        case 26: return pal.color(QPalette::Link);
        case 1:
        case 12: return pal.color(QPalette::Window);
        default: return pal.color(QPalette::WindowText);
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
