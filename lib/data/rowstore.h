#pragma once

#include <QList>
#include <QMetaType>
#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

namespace data {

struct Field;

namespace detail {
// Memory for PodBuffer: a large block is mapped on its own, so that growing
// it remaps its pages instead of copying them, the pages never written are
// never resident, and freeing it gives it back to the system at once.
void *growBlock(void *p, size_t oldBytes, size_t newBytes);
void freeBlock(void *p, size_t bytes);
} // namespace detail

// A growable array of plain values in one block (see detail::growBlock).
template <class T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer &) = delete;
    PodBuffer &operator=(const PodBuffer &) = delete;
    PodBuffer(PodBuffer &&o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr, o.n_ = o.cap_ = 0; }
    PodBuffer &operator=(PodBuffer &&o) noexcept
    {
        if (this != &o) {
            detail::freeBlock(p_, cap_ * sizeof(T));
            p_ = o.p_, n_ = o.n_, cap_ = o.cap_;
            o.p_ = nullptr, o.n_ = o.cap_ = 0;
        }
        return *this;
    }
    ~PodBuffer() { detail::freeBlock(p_, cap_ * sizeof(T)); }

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T *data() { return p_; }
    const T *data() const { return p_; }
    T &operator[](size_t i) { return p_[i]; }
    const T &operator[](size_t i) const { return p_[i]; }
    size_t capacityBytes() const { return cap_ * sizeof(T); }
    size_t sizeBytes() const { return n_ * sizeof(T); }

    void push_back(T v)
    {
        if (n_ == cap_)
            grow(n_ + 1);
        p_[n_++] = v;
    }
    // Room for `count` more values at the end, returned uninitialised.
    T *extend(size_t count)
    {
        if (n_ + count > cap_)
            grow(n_ + count);
        T *at = p_ + n_;
        n_ += count;
        return at;
    }
    void resize(size_t n, T fill = T{})
    {
        if (n > cap_)
            grow(n);
        for (size_t i = n_; i < n; ++i)
            p_[i] = fill;
        n_ = n;
    }
    void erase(size_t i)
    {
        std::memmove(p_ + i, p_ + i + 1, (n_ - i - 1) * sizeof(T));
        --n_;
    }
    void clear()
    {
        detail::freeBlock(p_, cap_ * sizeof(T));
        p_ = nullptr;
        n_ = cap_ = 0;
    }

private:
    void grow(size_t need)
    {
        size_t cap = cap_ < 16 ? 16 : cap_ * 2;
        while (cap < need)
            cap *= 2;
        p_ = static_cast<T *>(detail::growBlock(p_, cap_ * sizeof(T), cap * sizeof(T)));
        cap_ = cap;
    }

    T *p_ = nullptr;
    size_t n_ = 0;
    size_t cap_ = 0;
};

// The rows of a dataset in compact form, column by column: integers,
// date-times and dates as plain numbers, decimals as exact units of the
// column's scale, texts as UTF-8 in a byte arena of the column with a
// reference per cell (a column's texts lie together, for scans of one column).
// A QVariant is built only when one cell is asked for, and it is the value
// that was put in: a value that does not fit its column's compact form (a
// type other than the column's, a decimal of another scale, a text with a
// broken surrogate...) is kept aside as it is.
class RowStore {
public:
    // How a column keeps its values; decided by its first value that is not NULL.
    enum class Kind : quint8 { Unset, Int32, Int64, Real, Decimal, DateTime, Date, Text, Bytes, Variant };

    RowStore() = default;
    RowStore(RowStore &&) noexcept = default;
    RowStore &operator=(RowStore &&) noexcept = default;

    // Empties the store and gives it `columns` columns of no kind yet.
    void reset(int columns);
    void clear() { reset(0); }

    int rowCount() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }

    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);
    void appendRow(const QVariantList &values);
    void removeRow(int row);
    // The first row whose value in `column` equals `value`, -1 when none.
    int find(int column, const QVariant &value) const;

    // Bytes the values take (room reserved for more rows, never written, is
    // not counted: it is not resident either).
    size_t bytes() const;

    // ---- Compact access, for code that reads many cells (the grid's caches).
    Kind kind(int column) const { return columns_[size_t(column)].kind; }
    // True when the cell is kept aside as a QVariant: only value() reads it.
    bool isAside(int row, int column) const
    {
        const Column &c = columns_[size_t(column)];
        return c.kind == Kind::Variant || (!c.aside.empty() && c.aside.count(row));
    }
    // NULL in compact form (false for a cell kept aside).
    bool isNull(int row, int column) const
    {
        const Column &c = columns_[size_t(column)];
        return (c.nulls[size_t(row) >> 6] >> (row & 63)) & 1;
    }
    // The number of a compact cell that is not NULL: Int32 and Date (Julian
    // day) from int32(), Int64, Decimal (units) and DateTime (milliseconds
    // from the start of Julian day 0, wall clock) from int64(), Real from real().
    qint32 int32(int row, int column) const { return columns_[size_t(column)].i32[size_t(row)]; }
    qint64 int64(int row, int column) const { return columns_[size_t(column)].i64[size_t(row)]; }
    double real(int row, int column) const { return columns_[size_t(column)].f64[size_t(row)]; }
    int scale(int column) const { return columns_[size_t(column)].scale; }
    // The UTF-8 bytes of a compact Text (or the bytes of a Bytes) cell that is not NULL.
    std::string_view text(int row, int column) const
    {
        const Column &c = columns_[size_t(column)];
        return textAt(c, c.refs[size_t(row)]);
    }

    // ---- Filling row by row, one put per column in column order, after
    // beginRow(). The typed puts are for a column of that kind only.
    void setKind(int column, Kind kind, QMetaType valueType = {}, int scale = 0);
    void beginRow();
    void putNull(int column);
    void putInt32(int column, qint32 v) { columns_[size_t(column)].i32.push_back(v); }
    void putInt64(int column, qint64 v) { columns_[size_t(column)].i64.push_back(v); }
    void putReal(int column, double v) { columns_[size_t(column)].f64.push_back(v); }
    void putText(int column, const char *p, size_t n)
    {
        Column &c = columns_[size_t(column)];
        c.refs.push_back(store(c, p, n));
    }
    // Any value: compact when it fits the column, kept aside otherwise.
    void putValue(int column, const QVariant &v);

    static constexpr qint64 msPerDay = 86400000;

private:
    struct Column {
        Kind kind = Kind::Unset;
        QMetaType valueType;       // what value() builds for a compact cell
        int scale = 0;             // Decimal
        PodBuffer<quint64> nulls;  // one bit a row
        PodBuffer<qint32> i32;
        PodBuffer<qint64> i64;
        PodBuffer<double> f64;
        PodBuffer<quint64> refs;   // Text, Bytes: (start << 24) | length
        PodBuffer<char> arena;     // Text, Bytes
        size_t garbage = 0;        // arena bytes no cell refers to any more
        std::vector<QVariant> variants;
        std::map<int, QVariant> aside;
    };

    static Kind kindFor(const QVariant &v, int &scale);
    bool fits(const Column &c, const QVariant &v) const;
    void putDefault(Column &c);
    void putCompact(Column &c, const QVariant &v);
    void setCompact(Column &c, int row, const QVariant &v);
    void decide(Column &c, const QVariant &v);
    QVariant compactValue(const Column &c, int row) const;
    static quint64 store(Column &c, const char *p, size_t n);
    static std::string_view textAt(const Column &c, quint64 ref);
    static void compactArena(Column &c);
    static void dropText(Column &c, size_t bytes);

    std::vector<Column> columns_;
    int rows_ = 0;
};

} // namespace data
