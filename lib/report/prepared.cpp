/*
 * Serializes a PreparedReport to a binary file and back, and keeps each page's table of item
 * values. save streams the title, styles and pages into a buffer and compresses it. It then writes
 * the header, format version, packed bytes and a checksum of those bytes. load checks each of
 * these in turn and rebuilds the report in a temporary that replaces *this only when everything
 * reads back. Any failure raises ReportError instead. Values live in the page's values vector,
 * referenced by index from the items, with markers for no value and for a value equal to the
 * item's own text.
 */
#include "prepared.h"

#include "decimal.h"
#include "exportfile.h"
#include "reporterror.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QFile>

namespace report {

namespace {

// Written first by save and compared byte for byte by load.
constexpr char magic[8] = {'T', 'R', 'V', 'S', 'K', 'P', 'R', 'P'};
// load refuses any other number with its own message.
constexpr quint32 formatVersion = 1;
// Pinned on every stream so the encoding of Qt types does not follow the runtime default.
constexpr int streamVersion = QDataStream::Qt_6_0;

// The kind's byte carries the continued mark, so files without it still read.
constexpr quint8 continuedBit = 0x80;

// These numbers are the on-disk tags; renumbering them changes the meaning of saved files.
enum ValueTag : quint8 { NoValue, DecimalValue, IntegerValue, DoubleValue, DateTimeValue, DateValue, TimeValue, TextValue };

void writeValue(QDataStream &out, const QVariant &v)
{
    if (v.isNull()) {
        out << quint8(NoValue);
    } else if (v.metaType() == QMetaType::fromType<data::Decimal>()) {
        const auto d = v.value<data::Decimal>();
        out << quint8(DecimalValue) << qint64(d.units()) << qint32(d.scale());
    } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        out << quint8(DoubleValue) << v.toDouble();
    } else if (v.metaType().id() == QMetaType::QDateTime) {
        out << quint8(DateTimeValue) << v.toDateTime();
    } else if (v.metaType().id() == QMetaType::QDate) {
        out << quint8(DateValue) << v.toDate();
    } else if (v.metaType().id() == QMetaType::QTime) {
        out << quint8(TimeValue) << v.toTime();
    } else if (v.metaType().id() == QMetaType::QString) {
        out << quint8(TextValue) << v.toString();
    } else {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (ok)
            out << quint8(IntegerValue) << n;
        else
            out << quint8(TextValue) << v.toString();
    }
}

QVariant readValue(QDataStream &in)
{
    quint8 tag = 0;
    in >> tag;
    switch (tag) {
    case NoValue: return {};
    case DecimalValue: {
        qint64 units = 0;
        qint32 scale = 0;
        in >> units >> scale;
        // A bad scale marks the stream corrupt, which readBody's status checks turn into a
        // refusal.
        if (scale < 0 || scale > data::Decimal::maxScale)
            in.setStatus(QDataStream::ReadCorruptData);
        return QVariant::fromValue(data::Decimal(units, scale));
    }
    case IntegerValue: { qint64 n = 0; in >> n; return n; }
    case DoubleValue: { double d = 0; in >> d; return d; }
    case DateTimeValue: { QDateTime d; in >> d; return d; }
    case DateValue: { QDate d; in >> d; return d; }
    case TimeValue: { QTime t; in >> t; return t; }
    case TextValue: { QString s; in >> s; return s; }
    default:
        in.setStatus(QDataStream::ReadCorruptData);
        return {};
    }
}

void writeBody(QDataStream &out, const PreparedReport &r)
{
    // The field order here must match readBody exactly.
    out << r.title << quint32(r.styles.size());
    for (const ItemStyle &s : r.styles)
        out << s.fontName << s.fontPixels << qint32(s.fontStyle) << s.textColor << s.hAlign << s.vAlign << s.wordWrap
            << s.gapX << s.gapY << s.frameSides << s.frameWidth << s.frameColor << s.hasFill << s.fill;
    out << quint32(r.pages.size());
    for (const PreparedPage &p : r.pages) {
        out << p.size << quint32(p.items.size());
        for (const DrawItem &i : p.items) {
            out << quint8(quint8(i.kind) | (i.continued ? continuedBit : 0)) << i.style << i.rect << i.text;
            // valueOf resolves the text marker into the actual string; on reading, setValue
            // recognizes it again.
            writeValue(out, p.valueOf(i));
            out << quint32(i.lines.size());
            for (const TextLine &l : i.lines)
                out << l.start << l.length << l.x;
        }
    }
}

// Counts come from the file: each is checked against what is left to read.
bool readBody(QDataStream &in, PreparedReport &r, qint64 size)
{
    // A count of 1,000,000 pages at 8 bytes each needs 8,000,000 bytes; against a smaller body it
    // is refused before any resize.
    auto plausible = [&](quint32 n, qint64 minBytes) { return qint64(n) * minBytes <= size; };
    quint32 styles = 0;
    in >> r.title >> styles;
    if (!plausible(styles, 16))
        return false;
    r.styles.resize(styles);
    for (ItemStyle &s : r.styles) {
        qint32 fontStyle = 0;
        in >> s.fontName >> s.fontPixels >> fontStyle >> s.textColor >> s.hAlign >> s.vAlign >> s.wordWrap >>
            s.gapX >> s.gapY >> s.frameSides >> s.frameWidth >> s.frameColor >> s.hasFill >> s.fill;
        s.fontStyle = fontStyle;
        // hAlign must be 0 to 3, vAlign 0 to 2, and fontPixels between 0 and 10000 exclusive.
        if (s.hAlign > 3 || s.vAlign > 2 || !(s.fontPixels > 0 && s.fontPixels < 10000))
            return false;
    }
    quint32 pages = 0;
    in >> pages;
    if (!plausible(pages, 8))
        return false;
    r.pages.resize(pages);
    for (PreparedPage &p : r.pages) {
        quint32 items = 0;
        in >> p.size >> items;
        // The stream status is checked before the count is used for a resize.
        if (!plausible(items, 8) || in.status() != QDataStream::Ok)
            return false;
        p.items.resize(items);
        for (DrawItem &i : p.items) {
            quint8 kind = 0;
            quint32 lines = 0;
            in >> kind >> i.style >> i.rect >> i.text;
            p.setValue(i, readValue(in));
            in >> lines;
            // The continued bit is split off before the kind is range-checked.
            i.continued = kind & continuedBit;
            kind &= quint8(~continuedBit);
            if (kind > quint8(ItemKind::Rect) || i.style >= r.styles.size() || !plausible(lines, 12))
                return false;
            i.kind = ItemKind(kind);
            i.lines.resize(lines);
            for (TextLine &l : i.lines) {
                in >> l.start >> l.length >> l.x;
                // Each line's range must lie inside the item's text, so a line never points past
                // it.
                if (l.start < 0 || l.length < 0 || qint64(l.start) + l.length > i.text.size())
                    return false;
            }
            if (in.status() != QDataStream::Ok)
                return false;
        }
    }
    // Trailing bytes after the last page also make the file refused.
    return in.status() == QDataStream::Ok && in.atEnd();
}

} // namespace

QVariant PreparedPage::valueOf(const DrawItem &item) const
{
    // The value is the item's own text and is not stored twice.
    if (item.value == DrawItem::textValue)
        return item.text;
    // noValue or any index outside the table gives a null QVariant.
    if (item.value >= 0 && size_t(item.value) < values.size())
        return values[size_t(item.value)];
    return {};
}

void PreparedPage::setValue(DrawItem &item, const QVariant &value)
{
    if (value.isNull()) {
        item.value = DrawItem::noValue;
    } else if (value.metaType().id() == QMetaType::QString && value.toString() == item.text) {
        item.value = DrawItem::textValue;
    } else {
        item.value = qint32(values.size());
        values.push_back(value);
    }
}

void PreparedReport::clear()
{
    title.clear();
    styles.clear();
    pages.clear();
}

quint16 PreparedReport::addStyle(const ItemStyle &style)
{
    // Equal styles share one index, found by a linear search.
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == style)
            return quint16(i);
    // Indices are quint16, so 0xffff distinct styles is the limit.
    if (styles.size() >= 0xffff)
        throw ReportError(QStringLiteral("Слишком много разных оформлений в отчете"));
    styles.push_back(style);
    return quint16(styles.size() - 1);
}

void PreparedReport::save(QIODevice &device) const
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(streamVersion);
        writeBody(out, *this);
    }
    // The checksum covers the compressed bytes, so load can check it before uncompressing.
    const QByteArray packed = qCompress(body);
    QDataStream out(&device);
    out.setVersion(streamVersion);
    out.writeRawData(magic, sizeof magic);
    out << formatVersion << packed << quint32(qChecksum(packed));
}

void PreparedReport::load(QIODevice &device, const QString &fileName)
{
    auto refuse = [&] {
        throw ReportError(
            QStringLiteral("Файл \"%1\" не является сохраненным отчетом или поврежден").arg(fileName));
    };
    QDataStream in(&device);
    in.setVersion(streamVersion);
    char head[sizeof magic] = {};
    if (in.readRawData(head, sizeof head) != sizeof head || memcmp(head, magic, sizeof magic) != 0)
        refuse();
    quint32 version = 0;
    in >> version;
    if (version != formatVersion)
        throw ReportError(QStringLiteral("Файл \"%1\" сохранен другой версией программы (формат %2)")
                              .arg(fileName)
                              .arg(version));
    QByteArray packed;
    quint32 checksum = 0;
    in >> packed >> checksum;
    if (in.status() != QDataStream::Ok || checksum != qChecksum(packed))
        refuse();
    // qUncompress fails by returning an empty array, and an empty body is refused as well.
    const QByteArray body = qUncompress(packed);
    if (body.isEmpty())
        refuse();
    QDataStream bodyIn(body);
    bodyIn.setVersion(streamVersion);
    // Reading into a temporary leaves *this unchanged when refuse throws.
    PreparedReport loaded;
    if (!readBody(bodyIn, loaded, body.size()))
        refuse();
    *this = std::move(loaded);
}

void PreparedReport::saveToFile(const QString &fileName) const
{
    ExportFile file(fileName);
    save(file.device());
    file.commit();
}

void PreparedReport::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Файл \"%1\" не открыт: %2").arg(fileName, file.errorString()));
    load(file, fileName);
}

qsizetype PreparedReport::memoryBytes() const
{
    // Counts capacities rather than sizes, with an estimated string header plus two bytes per
    // UTF-16 unit.
    qsizetype bytes = qsizetype(sizeof *this + styles.capacity() * sizeof(ItemStyle));
    for (const PreparedPage &p : pages) {
        bytes += qsizetype(sizeof p + p.items.capacity() * sizeof(DrawItem) + p.values.capacity() * sizeof(QVariant));
        for (const DrawItem &i : p.items) {
            if (!i.text.isEmpty())
                bytes += 16 + i.text.capacity() * 2; // the string's header and characters
            if (!i.lines.isEmpty())
                bytes += 16 + i.lines.capacity() * qsizetype(sizeof(TextLine));
        }
    }
    return bytes;
}

qsizetype PreparedReport::textBytes() const
{
    qsizetype bytes = 0;
    for (const PreparedPage &p : pages)
        for (const DrawItem &i : p.items)
            bytes += i.text.size() * 2;
    return bytes;
}

} // namespace report
