#pragma once
// The draw screen's labels and images: they draw no background of their own, size themselves to their
// content, and paint only what is visible, so a results board of thousands of lines scrolls cheaply.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TGlyphCache;

// A label that keeps its text exactly as given (CR, LF or CR LF break lines), sizes itself to the text
// (widest line by all lines) and centres each line within its width.
class TDrawLabel : public QWidget {
    Q_OBJECT
public:
    explicit TDrawLabel(const QString &name, QWidget *parent);
    ~TDrawLabel() override;

    QString text() const { return FText; }
    void setText(const QString &text);
    void setTextFont(const QFont &font);
    // The font as set (the columns' scale aside).
    const QFont &textFont() const { return FBaseFont; }
    // Lines wider than `width` are broken to fit it (0: never); `alignLeft` starts every line at the
    // left edge instead of centring it.
    void setWrapWidth(int width, bool alignLeft);
    QColor textColor() const { return FColor; }
    void setTextColor(const QColor &color);
    // Lines as shown (the breaks removed).
    const QStringList &lines() const { return FLines; }
    // A thin dark outline around the text: yellow names stay readable where the background is light
    // (the gold of the built-in picture).
    void setOutlined(bool on);
    bool outlined() const { return FOutlined; }

    // The lines in `columns` columns (top to bottom, then left to right), `gap` pixels apart, each
    // centred in its column, in the label's font scaled by `scale`. Any later setText or setTextFont
    // goes back to one column in the font as set.
    void setColumnText(const QStringList &lines, int columns, double scale, int gap);
    int columns() const { return FColumns; }
    // Where a line is painted, in the label's coordinates.
    QRect lineRect(int line) const;

Q_SIGNALS:
    void doubleClicked();
    void mouseReleased();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void Relayout();
    void UseFont(double scale);

    QString FText;
    QFont FBaseFont;                      // as set; the columns' scale applies to it
    std::unique_ptr<TGlyphCache> FGlyphs; // for fonts too large for the painter's own cache
    // An outlined line's glyphs as shaped once, with the line's ascent, kept until the lines change:
    // the outline draws them several times, and a repaint shapes nothing again.
    struct TShapedLine {
        QList<QGlyphRun> runs;
        qreal ascent = 0;
    };
    std::vector<std::optional<TShapedLine>> FShaped;
    const TShapedLine &Shaped(int line);
    bool FOutlined = false;
    double FScale = 1.0;
    int FColumns = 1;
    int FGap = 0;
    int FRows = 0;
    int FColumnWidth = 0;
    QStringList FLines;
    std::vector<int> FLineWidths;
    QColor FColor = Qt::black;
    int FLineHeight = 0;
    int FWrapWidth = 0;
    bool FAlignLeft = false;
};

// A picture stretched over the widget's box; the scaled copy is made once per size, not at every paint.
class TDrawImage : public QWidget {
    Q_OBJECT
public:
    explicit TDrawImage(const QString &name, QWidget *parent);

    void setPicture(const QPixmap &picture);
    void clearPicture() { setPicture(QPixmap()); }
    bool hasPicture() const { return !FPicture.isNull(); }
    const QPixmap &picture() const { return FPicture; }

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPixmap FPicture;
    QPixmap FScaled;
};

// Loads a picture by the kind its file name's extension names (JPEG, PNG, GIF, bitmap, icon), or by its
// content when that reader fails (a PNG saved as .jpg).
// Raises std::runtime_error with a message naming the file when it cannot be read as that kind.
QPixmap LoadPicture(const QString &path);
// Whether LoadPicture would find a reader for the file, from its header alone (a list of many large
// pictures is checked without decoding each).
bool CanLoadPicture(const QString &path);

// The colour of a settings colour value: plain colours from their red, green and blue bytes, desktop
// element colours from the application's palette, clNone as transparent, clDefault as window text.
QColor ToQColor(int32_t color);
