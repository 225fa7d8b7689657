#include "rowstore.h"

#include "decimal.h"

#include <QDateTime>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace data {

namespace detail {

#if defined(Q_OS_LINUX)
constexpr size_t mappedFrom = size_t(1) << 20;

void *growBlock(void *p, size_t oldBytes, size_t newBytes)
{
    if (newBytes < mappedFrom) {
        void *q = std::realloc(p, newBytes);
        if (!q)
            throw std::bad_alloc();
        return q;
    }
    void *q = nullptr;
    if (oldBytes >= mappedFrom) {
        q = mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE);
    } else {
        q = mmap(nullptr, newBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (q != MAP_FAILED && p) {
            std::memcpy(q, p, oldBytes);
            std::free(p);
        }
    }
    if (q == MAP_FAILED)
        throw std::bad_alloc();
    return q;
}

void freeBlock(void *p, size_t bytes)
{
    if (!p)
        return;
    if (bytes >= mappedFrom)
        munmap(p, bytes);
    else
        std::free(p);
}
#else
void *growBlock(void *p, size_t, size_t newBytes)
{
    void *q = std::realloc(p, newBytes);
    if (!q)
        throw std::bad_alloc();
    return q;
}

void freeBlock(void *p, size_t)
{
    std::free(p);
}
#endif

} // namespace detail

namespace {

constexpr quint64 lengthMask = 0xFFFFFF;       // 24 bits of length in a text reference
constexpr quint64 longText = lengthMask;       // the length is kept in 8 bytes before the text
constexpr quint64 maxArena = quint64(1) << 40; // 40 bits of start

// A QString that UTF-8 carries and brings back unchanged: no broken surrogate pair.
bool wellFormed(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c > 0xDBFF || i + 1 == s.size() || s[i + 1].unicode() < 0xDC00 || s[i + 1].unicode() > 0xDFFF)
            return false;
        ++i;
    }
    return true;
}

bool isInt32Type(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isInt64Type(int id)
{
    switch (id) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The integer a variant of an integer type holds, by its own type.
qint64 integerOf(const QVariant &v)
{
    const void *p = v.constData();
    switch (v.typeId()) {
    case QMetaType::Int: return *static_cast<const int *>(p);
    case QMetaType::Short: return *static_cast<const short *>(p);
    case QMetaType::UShort: return *static_cast<const ushort *>(p);
    case QMetaType::Char: return *static_cast<const char *>(p);
    case QMetaType::SChar: return *static_cast<const signed char *>(p);
    case QMetaType::UChar: return *static_cast<const uchar *>(p);
    case QMetaType::Bool: return *static_cast<const bool *>(p) ? 1 : 0;
    case QMetaType::LongLong: return *static_cast<const qlonglong *>(p);
    case QMetaType::ULongLong: return qint64(*static_cast<const qulonglong *>(p));
    case QMetaType::UInt: return *static_cast<const uint *>(p);
    case QMetaType::Long: return *static_cast<const long *>(p);
    case QMetaType::ULong: return qint64(*static_cast<const ulong *>(p));
    default: return 0;
    }
}

QVariant integerVariant(QMetaType type, qint64 n)
{
    switch (type.id()) {
    case QMetaType::Int: return QVariant(int(n));
    case QMetaType::Short: return QVariant::fromValue(short(n));
    case QMetaType::UShort: return QVariant::fromValue(ushort(n));
    case QMetaType::Char: return QVariant::fromValue(char(n));
    case QMetaType::SChar: return QVariant::fromValue((signed char)(n));
    case QMetaType::UChar: return QVariant::fromValue(uchar(n));
    case QMetaType::Bool: return QVariant(n != 0);
    case QMetaType::LongLong: return QVariant(qlonglong(n));
    case QMetaType::ULongLong: return QVariant(qulonglong(n));
    case QMetaType::UInt: return QVariant(uint(n));
    case QMetaType::Long: return QVariant::fromValue(long(n));
    case QMetaType::ULong: return QVariant::fromValue(ulong(n));
    default: return QVariant();
    }
}

qint64 dateTimeKey(const QDateTime &dt)
{
    return dt.date().toJulianDay() * RowStore::msPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime dateTimeOfKey(qint64 key)
{
    qint64 day = key / RowStore::msPerDay;
    qint64 ms = key % RowStore::msPerDay;
    if (ms < 0) {
        ms += RowStore::msPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

} // namespace

void RowStore::reset(int columns)
{
    columns_.clear();
    columns_.resize(size_t(columns));
    rows_ = 0;
}

size_t RowStore::bytes() const
{
    size_t n = columns_.size() * sizeof(Column);
    for (const Column &c : columns_) {
        n += c.arena.sizeBytes() + c.nulls.sizeBytes() + c.i32.sizeBytes() + c.i64.sizeBytes() + c.f64.sizeBytes() + c.refs.sizeBytes()
             + c.variants.size() * sizeof(QVariant);
        n += c.aside.size() * (sizeof(QVariant) + 48);
    }
    return n;
}

// ---- texts

quint64 RowStore::store(Column &c, const char *p, size_t n)
{
    PodBuffer<char> &arena = c.arena;
    const size_t start = arena.size();
    if (start + n + 8 >= maxArena)
        throw std::bad_alloc();
    if (n < longText) {
        if (n)
            std::memcpy(arena.extend(n), p, n);
        return (quint64(start) << 24) | n;
    }
    const quint64 length = n;
    std::memcpy(arena.extend(8), &length, 8);
    std::memcpy(arena.extend(n), p, n);
    return (quint64(start) << 24) | longText;
}

std::string_view RowStore::textAt(const Column &c, quint64 ref)
{
    const size_t start = size_t(ref >> 24);
    const size_t n = size_t(ref & lengthMask);
    if (n != longText)
        return {c.arena.data() + start, n};
    quint64 length = 0;
    std::memcpy(&length, c.arena.data() + start, 8);
    return {c.arena.data() + start + 8, size_t(length)};
}

// Texts replaced or removed leave their bytes behind; once those are most
// of the arena, the live texts move into a new one.
void RowStore::dropText(Column &c, size_t bytes)
{
    c.garbage += bytes;
    if (c.garbage > (size_t(16) << 20) && c.garbage * 2 > c.arena.size())
        compactArena(c);
}

void RowStore::compactArena(Column &c)
{
    PodBuffer<char> old = std::move(c.arena);
    c.garbage = 0;
    for (size_t r = 0; r < c.refs.size(); ++r) {
        const quint64 ref = c.refs[r];
        if (((c.nulls[r >> 6] >> (r & 63)) & 1) || ref == 0) {
            c.refs[r] = 0; // NULL or kept aside: refers to nothing
            continue;
        }
        const size_t start = size_t(ref >> 24);
        size_t n = size_t(ref & lengthMask);
        const char *p = old.data() + start;
        if (n == longText) {
            quint64 length = 0;
            std::memcpy(&length, p, 8);
            p += 8;
            n = size_t(length);
        }
        c.refs[r] = store(c, p, n);
    }
}

// ---- kinds

RowStore::Kind RowStore::kindFor(const QVariant &v, int &scale)
{
    const int id = v.typeId();
    if (isInt32Type(id))
        return Kind::Int32;
    if (isInt64Type(id))
        return Kind::Int64;
    switch (id) {
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    case QMetaType::QDate:
        return Kind::Date;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            scale = v.value<Decimal>().scale();
            return Kind::Decimal;
        }
        return Kind::Variant;
    }
}

bool RowStore::fits(const Column &c, const QVariant &v) const
{
    if (v.metaType() != c.valueType || v.isNull())
        return false;
    switch (c.kind) {
    case Kind::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() && dt.timeSpec() == Qt::UTC;
    }
    case Kind::Date:
        return v.toDate().isValid();
    case Kind::Decimal:
        return v.value<Decimal>().scale() == c.scale;
    case Kind::Text: {
        const QString s = v.toString();
        return !s.isNull() && wellFormed(s);
    }
    case Kind::Bytes:
        return !v.toByteArray().isNull();
    case Kind::Unset:
        return false;
    default:
        return true;
    }
}

void RowStore::setKind(int column, Kind kind, QMetaType valueType, int scale)
{
    Column &c = columns_[size_t(column)];
    c.kind = kind;
    c.scale = scale;
    if (!valueType.isValid()) {
        switch (kind) {
        case Kind::Int32: valueType = QMetaType::fromType<int>(); break;
        case Kind::Int64: valueType = QMetaType::fromType<qlonglong>(); break;
        case Kind::Real: valueType = QMetaType::fromType<double>(); break;
        case Kind::Decimal: valueType = QMetaType::fromType<Decimal>(); break;
        case Kind::DateTime: valueType = QMetaType::fromType<QDateTime>(); break;
        case Kind::Date: valueType = QMetaType::fromType<QDate>(); break;
        case Kind::Text: valueType = QMetaType::fromType<QString>(); break;
        case Kind::Bytes: valueType = QMetaType::fromType<QByteArray>(); break;
        default: break;
        }
    }
    c.valueType = valueType;
}

// The first value that is not NULL gives an undecided column its kind; the
// cells before it are NULL or kept aside.
void RowStore::decide(Column &c, const QVariant &v)
{
    int scale = 0;
    const Kind kind = kindFor(v, scale);
    const size_t existing = size_t(rows_);
    c.kind = kind;
    c.valueType = v.metaType();
    c.scale = scale;
    switch (kind) {
    case Kind::Int32:
    case Kind::Date:
        c.i32.resize(existing);
        break;
    case Kind::Int64:
    case Kind::Decimal:
    case Kind::DateTime:
        c.i64.resize(existing);
        break;
    case Kind::Real:
        c.f64.resize(existing);
        break;
    case Kind::Text:
    case Kind::Bytes:
        c.refs.resize(existing);
        break;
    default:
        c.variants.resize(existing);
        for (const auto &[row, value] : c.aside)
            c.variants[size_t(row)] = value;
        c.aside.clear();
        break;
    }
}

// ---- filling

void RowStore::beginRow()
{
    if ((rows_ & 63) == 0)
        for (Column &c : columns_)
            c.nulls.push_back(0);
    ++rows_;
}

void RowStore::putDefault(Column &c)
{
    switch (c.kind) {
    case Kind::Int32:
    case Kind::Date:
        c.i32.push_back(0);
        break;
    case Kind::Int64:
    case Kind::Decimal:
    case Kind::DateTime:
        c.i64.push_back(0);
        break;
    case Kind::Real:
        c.f64.push_back(0);
        break;
    case Kind::Text:
    case Kind::Bytes:
        c.refs.push_back(0);
        break;
    case Kind::Variant:
        c.variants.emplace_back();
        break;
    case Kind::Unset:
        break;
    }
}

void RowStore::putNull(int column)
{
    Column &c = columns_[size_t(column)];
    const int row = rows_ - 1;
    c.nulls[size_t(row) >> 6] |= quint64(1) << (row & 63);
    putDefault(c);
}

void RowStore::putCompact(Column &c, const QVariant &v)
{
    switch (c.kind) {
    case Kind::Int32:
        c.i32.push_back(qint32(integerOf(v)));
        break;
    case Kind::Date:
        c.i32.push_back(qint32(v.toDate().toJulianDay()));
        break;
    case Kind::Int64:
        c.i64.push_back(integerOf(v));
        break;
    case Kind::Decimal:
        c.i64.push_back(v.value<Decimal>().units());
        break;
    case Kind::DateTime:
        c.i64.push_back(dateTimeKey(v.toDateTime()));
        break;
    case Kind::Real:
        c.f64.push_back(v.toDouble());
        break;
    case Kind::Text: {
        const QByteArray utf8 = v.toString().toUtf8();
        c.refs.push_back(store(c, utf8.constData(), size_t(utf8.size())));
        break;
    }
    case Kind::Bytes: {
        const QByteArray bytes = v.toByteArray();
        c.refs.push_back(store(c, bytes.constData(), size_t(bytes.size())));
        break;
    }
    case Kind::Variant:
        c.variants.push_back(v);
        break;
    case Kind::Unset:
        break;
    }
}

void RowStore::putValue(int column, const QVariant &v)
{
    Column &c = columns_[size_t(column)];
    const int row = rows_ - 1;
    if (!v.isValid()) {
        putNull(column);
        return;
    }
    if (c.kind == Kind::Unset && !v.isNull()) {
        rows_ = row; // the cells before this one
        decide(c, v);
        rows_ = row + 1;
    }
    if (c.kind == Kind::Variant) {
        c.variants.push_back(v);
        return;
    }
    if (fits(c, v)) {
        putCompact(c, v);
        return;
    }
    c.aside.emplace(row, v);
    c.nulls[size_t(row) >> 6] |= quint64(1) << (row & 63);
    putDefault(c);
}

void RowStore::appendRow(const QVariantList &values)
{
    beginRow();
    for (int f = 0; f < columnCount(); ++f)
        putValue(f, f < values.size() ? values[f] : QVariant());
}

// ---- reading and changing one cell

QVariant RowStore::compactValue(const Column &c, int row) const
{
    const size_t r = size_t(row);
    switch (c.kind) {
    case Kind::Int32:
        return integerVariant(c.valueType, c.i32[r]);
    case Kind::Int64:
        return integerVariant(c.valueType, c.i64[r]);
    case Kind::Real:
        return QVariant(c.f64[r]);
    case Kind::Decimal:
        return QVariant::fromValue(Decimal(c.i64[r], c.scale));
    case Kind::DateTime:
        return dateTimeOfKey(c.i64[r]);
    case Kind::Date:
        return QDate::fromJulianDay(c.i32[r]);
    case Kind::Text: {
        const std::string_view t = textAt(c, c.refs[r]);
        // Never a null QString: the same as the client library's reading.
        return QString::fromUtf8(t.data() ? t.data() : "", qsizetype(t.size()));
    }
    case Kind::Bytes: {
        const std::string_view t = textAt(c, c.refs[r]);
        return QByteArray(t.data() ? t.data() : "", qsizetype(t.size()));
    }
    case Kind::Variant:
        return c.variants[r];
    case Kind::Unset:
        break;
    }
    return QVariant();
}

QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return QVariant();
    const Column &c = columns_[size_t(column)];
    if (c.kind == Kind::Variant)
        return c.variants[size_t(row)];
    if (!c.aside.empty()) {
        const auto it = c.aside.find(row);
        if (it != c.aside.end())
            return it->second;
    }
    if ((c.nulls[size_t(row) >> 6] >> (row & 63)) & 1)
        return QVariant();
    return compactValue(c, row);
}

void RowStore::setCompact(Column &c, int row, const QVariant &v)
{
    const size_t r = size_t(row);
    switch (c.kind) {
    case Kind::Int32:
        c.i32[r] = qint32(integerOf(v));
        break;
    case Kind::Date:
        c.i32[r] = qint32(v.toDate().toJulianDay());
        break;
    case Kind::Int64:
        c.i64[r] = integerOf(v);
        break;
    case Kind::Decimal:
        c.i64[r] = v.value<Decimal>().units();
        break;
    case Kind::DateTime:
        c.i64[r] = dateTimeKey(v.toDateTime());
        break;
    case Kind::Real:
        c.f64[r] = v.toDouble();
        break;
    case Kind::Text:
    case Kind::Bytes: {
        const QByteArray bytes = c.kind == Kind::Text ? v.toString().toUtf8() : v.toByteArray();
        c.refs[r] = store(c, bytes.constData(), size_t(bytes.size()));
        break;
    }
    default:
        break;
    }
}

void RowStore::setValue(int row, int column, const QVariant &v)
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return;
    Column &c = columns_[size_t(column)];
    const size_t r = size_t(row);
    const quint64 bit = quint64(1) << (row & 63);
    const size_t replaced = (c.kind == Kind::Text || c.kind == Kind::Bytes) && !(c.nulls[r >> 6] & bit)
                                    && !c.aside.count(row)
                                ? textAt(c, c.refs[r]).size()
                                : 0;
    c.aside.erase(row);
    if (c.kind == Kind::Unset && v.isValid() && !v.isNull())
        decide(c, v);
    if (c.kind == Kind::Variant) {
        c.variants[r] = v;
        return;
    }
    if (!v.isValid()) {
        c.nulls[r >> 6] |= bit;
    } else if (fits(c, v)) {
        c.nulls[r >> 6] &= ~bit;
        setCompact(c, row, v);
    } else {
        c.nulls[r >> 6] |= bit;
        c.aside.emplace(row, v);
    }
    if (replaced)
        dropText(c, replaced);
}

void RowStore::removeRow(int row)
{
    if (row < 0 || row >= rows_)
        return;
    const size_t r = size_t(row);
    for (Column &c : columns_) {
        const bool null = (c.nulls[r >> 6] >> (row & 63)) & 1;
        switch (c.kind) {
        case Kind::Int32:
        case Kind::Date:
            c.i32.erase(r);
            break;
        case Kind::Int64:
        case Kind::Decimal:
        case Kind::DateTime:
            c.i64.erase(r);
            break;
        case Kind::Real:
            c.f64.erase(r);
            break;
        case Kind::Text:
        case Kind::Bytes:
            if (!null)
                c.garbage += textAt(c, c.refs[r]).size();
            c.refs.erase(r);
            break;
        case Kind::Variant:
            c.variants.erase(c.variants.begin() + qsizetype(r));
            break;
        case Kind::Unset:
            break;
        }
        // The null bits after the row move down by one.
        const size_t words = c.nulls.size();
        const size_t w = r >> 6;
        const quint64 low = (quint64(1) << (row & 63)) - 1;
        quint64 word = c.nulls[w];
        quint64 shifted = (word & low) | ((word >> 1) & ~low);
        for (size_t i = w + 1; i < words; ++i) {
            shifted |= (c.nulls[i] & 1) << 63;
            c.nulls[i - 1] = shifted;
            shifted = c.nulls[i] >> 1;
        }
        c.nulls[words - 1] = shifted;
        if (!c.aside.empty()) {
            std::map<int, QVariant> moved;
            for (auto &[at, value] : c.aside)
                if (at != row)
                    moved.emplace(at > row ? at - 1 : at, std::move(value));
            c.aside = std::move(moved);
        }
    }
    --rows_;
    if ((rows_ & 63) == 0)
        for (Column &c : columns_)
            c.nulls.resize(c.nulls.size() - 1);
    for (Column &c : columns_)
        if (c.garbage)
            dropText(c, 0);
}

int RowStore::find(int column, const QVariant &value) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    const Column &c = columns_[size_t(column)];
    if (c.aside.empty() && (c.kind == Kind::Int32 || c.kind == Kind::Int64) && fits(c, value)) {
        const qint64 n = integerOf(value);
        for (int r = 0; r < rows_; ++r) {
            if (isNull(r, column))
                continue;
            if ((c.kind == Kind::Int32 ? c.i32[size_t(r)] : c.i64[size_t(r)]) == n)
                return r;
        }
        return -1;
    }
    for (int r = 0; r < rows_; ++r)
        if (this->value(r, column) == value)
            return r;
    return -1;
}

} // namespace data
