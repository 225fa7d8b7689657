#pragma once

#include <QList>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <vector>

class QIODevice;

namespace report {

// How a text item or a frame looks; shared by every item drawn alike.
struct ItemStyle {
    QString fontName;
    double fontPixels = 13;
    int fontStyle = 0;
    QRgb textColor = 0xff000000;
    quint8 hAlign = 0; // HAlign
    quint8 vAlign = 0; // VAlign
    bool wordWrap = true;
    double gapX = 2;
    double gapY = 1;
    quint8 frameSides = 0;
    double frameWidth = 1;
    QRgb frameColor = 0xff000000;
    bool hasFill = false;
    QRgb fill = 0xffffffff;

    bool operator==(const ItemStyle &) const = default;
};

enum class ItemKind : quint8 { Text, Line, Rect };

// One line of a text item: a part of its text and where it starts
// (relative to the item's left edge).
struct TextLine {
    qint32 start = 0;
    qint32 length = 0;
    float x = 0;
};

// Something drawn on a page; geometry in pixels at 96 dpi from the paper's
// top-left corner. A text item keeps the typed value it shows (a number,
// date or text) beside its text, so exports can write real values.
struct DrawItem {
    // What `value` holds: nothing (literal text), the text itself (a text
    // field), or an index into the page's values (a number, a date).
    static constexpr qint32 noValue = -1;
    static constexpr qint32 textValue = -2;

    ItemKind kind = ItemKind::Text;
    // Set on the parts after the first of an item split across pages. The
    // first part keeps the whole text and the typed value; exports write
    // them once, from it, and leave the continued parts empty. (Beside the
    // kind, in a byte that would be padding.)
    bool continued = false;
    quint16 style = 0;
    qint32 value = noValue;
    QRectF rect;
    QString text;
    QList<TextLine> lines;

    QStringView line(const TextLine &l) const { return QStringView(text).mid(l.start, l.length); }
};
static_assert(sizeof(DrawItem) <= 8 + sizeof(QRectF) + sizeof(QString) + sizeof(QList<TextLine>));

struct PreparedPage {
    QSizeF size; // pixels at 96 dpi
    std::vector<DrawItem> items;
    std::vector<QVariant> values; // the typed values that are not text

    // The typed value an item shows; null for literal text.
    QVariant valueOf(const DrawItem &item) const;
    // Keeps a typed value for the item (text values cost nothing).
    void setValue(DrawItem &item, const QVariant &value);
};

// The pages of one run of a report, ready to paint or export.
class PreparedReport {
public:
    QString title;
    std::vector<ItemStyle> styles;
    std::vector<PreparedPage> pages;

    bool isEmpty() const { return pages.empty(); }
    void clear();
    // The index of an equal style, added when new.
    quint16 addStyle(const ItemStyle &style);

    // Our own file format, versioned and checked. load() raises ReportError
    // naming the file when it is not ours or is damaged, and then leaves
    // this report as it was.
    void save(QIODevice &device) const;
    void load(QIODevice &device, const QString &fileName);
    void saveToFile(const QString &fileName) const;
    void loadFromFile(const QString &fileName);

    // What the pages hold in memory, roughly, and the bytes of their texts.
    qsizetype memoryBytes() const;
    qsizetype textBytes() const;
};

} // namespace report
