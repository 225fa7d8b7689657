/*
 * Adapts a data::Dataset to a table model: GridColumn declarations are resolved to dataset fields
 * by name, rows follow the dataset's row count, and cell text comes from dbvalue formatting or a
 * per-column cache. Each cache is a ColumnTexts that interns every distinct display text once in a
 * byte arena with a hash index, so each row holds only a text id. Filters, value lists and sorting
 * then work on ids rather than QStrings. Sort ranks per column are built on demand, from collated
 * distinct texts or from one numeric sort. Dataset signals keep the row count, the pending row and
 * the caches in step, and every change drops the ranks.
 */
#include "datagridmodel.h"

#include "decimal.h"
#include "fieldvalue.h"

#include <QBrush>
#include <QCollator>
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace ui {

// ---- ColumnTexts

namespace {

quint32 hashOf(std::string_view s)
{
    // FNV-1a: short texts, no need for more.
    quint32 h = 2166136261u;
    for (const char c : s)
        h = (h ^ quint8(c)) * 16777619u;
    return h;
}

QCollator textCollator()
{
    // Case is ignored, so texts that differ only in case share a sort rank, and value lists order
    // them together.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

QString ColumnTexts::qtext(quint32 id) const
{
    const std::string_view t = text(id);
    // Each call converts the id's arena bytes to a new QString.
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// Resets to a default-constructed object, dropping every id, text, hash slot and rank.
void ColumnTexts::clear()
{
    *this = ColumnTexts();
}

size_t ColumnTexts::bytes() const
{
    // This is an estimate from capacities: 4 bytes per quint32 element, one per arena byte and per
    // tie flag.
    return ids_.capacity() * 4 + spans_.capacity() * sizeof(Entry) + hashes_.capacity() * 4 + slots_.capacity() * 4
           + arena_.capacity() + sorted_.capacity() * 4 + tie_.capacity() + rank_.capacity() * 4;
}

ColumnTexts::Span ColumnTexts::put(std::string_view bytes)
{
    // A span is an offset and length into arena_, so it stays valid as arena_ grows. An empty text
    // is a zero-length span and adds no bytes.
    const Span s{quint64(arena_.size()), quint32(bytes.size())};
    if (!bytes.empty())
        arena_.append(bytes.data(), bytes.size());
    return s;
}

// Most texts of a register are Russian or Latin: those fold here byte by
// byte; anything else goes through QString, as the filter always did.
void ColumnTexts::fold(std::string_view in, std::string &out)
{
    // For example, bytes D0 9F give code (0x10 << 6) | 0x1F = 0x41F, which lies in the second
    // range, so it becomes 0x43F and is written back as D0 BF. ASCII A to Z gain 32.
    out.clear();
    out.reserve(in.size());
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
            ++i;
            continue;
        }
        if ((c == 0xD0 || c == 0xD1) && i + 1 < n) {
            const unsigned char d = p[i + 1];
            const unsigned code = ((c & 0x1F) << 6) | (d & 0x3F);
            // Lead bytes D0 and D1 give codes 0x400 to 0x47F. Codes 0x430 to 0x45F are written
            // back unchanged, and 0x460 and above go to the QString path below.
            if (code >= 0x400 && code <= 0x45F) {
                unsigned lower = code;
                if (code <= 0x40F)
                    lower = code + 0x50;            // Ѐ..Џ
                else if (code <= 0x42F)
                    lower = code + 0x20;            // А..Я
                out.push_back(char(0xC0 | (lower >> 6)));
                out.push_back(char(0x80 | (lower & 0x3F)));
                i += 2;
                continue;
            }
        } else if (c == 0xC2 && i + 1 < n && p[i + 1] != 0xB5) {
            // U+0080..U+00BF: no letters but µ.
            out.push_back(char(c));
            out.push_back(char(p[i + 1]));
            i += 2;
            continue;
        } else if (c == 0xE2 && i + 2 < n && (p[i + 1] == 0x80 || p[i + 1] == 0x81 || (p[i + 1] == 0x84 && p[i + 2] == 0x96))) {
            // General punctuation (dashes, quotes) and №: no case.
            out.append(reinterpret_cast<const char *>(p + i), 3);
            i += 3;
            continue;
        }
        // Any byte not handled above sends the whole input through QString case folding, replacing
        // whatever was already written. A lone lead byte at the end of the input lands here too.
        const QByteArray folded = QString::fromUtf8(in.data(), qsizetype(n)).toCaseFolded().toUtf8();
        out.assign(folded.constData(), size_t(folded.size()));
        return;
    }
}

void ColumnTexts::rehash(size_t size)
{
    // This is open addressing with linear probing, so the size must be a power of two for the
    // mask. Slots hold id + 1, so 0 marks an empty slot, and every id, including the newest, is
    // placed again.
    slots_.assign(size, 0);
    const size_t mask = size - 1;
    for (quint32 id = 0; id < quint32(spans_.size()); ++id) {
        size_t at = hashes_[id] & mask;
        while (slots_[at])
            at = (at + 1) & mask;
        slots_[at] = id + 1;
    }
}

qint64 ColumnTexts::find(std::string_view utf8) const
{
    // find never adds a text, and before the first intern it finds nothing.
    if (slots_.empty())
        return -1;
    const quint32 h = hashOf(utf8);
    const size_t mask = slots_.size() - 1;
    // Probing stops at the first empty slot, and intern keeps the table under half full, so one is
    // always reached.
    for (size_t at = h & mask; slots_[at]; at = (at + 1) & mask) {
        const quint32 id = slots_[at] - 1;
        if (hashes_[id] == h && text(id) == utf8)
            return id;
    }
    return -1;
}

quint32 ColumnTexts::intern(std::string_view utf8)
{
    const quint32 h = hashOf(utf8);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        size_t at = h & mask;
        for (; slots_[at]; at = (at + 1) & mask) {
            const quint32 id = slots_[at] - 1;
            if (hashes_[id] == h && text(id) == utf8)
                return id;
        }
    }
    // The new id is the next index. The folded form shares the text's span when folding changes
    // nothing, which saves arena bytes.
    const auto id = quint32(spans_.size());
    Entry e;
    e.text = put(utf8);
    fold(utf8, scratch_);
    e.folded = scratch_ == utf8 ? e.text : put(scratch_);
    spans_.push_back(e);
    hashes_.push_back(h);
    // The first text creates 64 slots. After that, the table doubles when twice the count plus one
    // exceeds the slot count; with 64 slots, the 32nd text triggers growth to 128. rehash places
    // the new id too, since its hash is already in hashes_.
    if ((spans_.size() + 1) * 2 > slots_.size()) {
        rehash(qMax<size_t>(64, slots_.size() * 2));
    } else {
        const size_t mask = slots_.size() - 1;
        size_t at = h & mask;
        while (slots_[at])
            at = (at + 1) & mask;
        slots_[at] = id + 1;
    }
    return id;
}

// Ranks start at 1 and are shared by texts that collate equal. ranked_ counts the ids already
// ranked, so only newer ids need work.
const std::vector<quint32> &ColumnTexts::ranks(const QCollator &collator)
{
    const size_t n = spans_.size();
    if (ranked_ == n)
        return rank_;
    // A full sort runs when nothing is ranked yet or when new ids exceed an eighth of all ids.
    // With 1000 texts, 100 new ones are placed one by one, while 200 trigger a full sort.
    if (ranked_ == 0 || n - ranked_ > n / 8) {
        // Collation keys once for every distinct text.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (quint32 id = 0; id < n; ++id)
            keys.push_back(collator.sortKey(qtext(id)));
        sorted_.resize(n);
        std::iota(sorted_.begin(), sorted_.end(), 0u);
        std::sort(sorted_.begin(), sorted_.end(), [&keys](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
        tie_.assign(n, 0);
        // tie_[i] is 1 when sorted_[i] collates equal to the entry before it, so the first entry
        // never ties.
        for (size_t i = 1; i < n; ++i)
            tie_[i] = keys[sorted_[i - 1]].compare(keys[sorted_[i]]) == 0;
    } else {
        // A few new texts: each placed by comparing with its neighbours.
        for (size_t id = ranked_; id < n; ++id) {
            const QString t = qtext(quint32(id));
            // upper_bound places the new id after any equal texts. The lines below then set its
            // own tie flag and refresh the flag of the entry that now follows it.
            const auto pos = std::upper_bound(sorted_.begin(), sorted_.end(), quint32(id), [&](quint32, quint32 other) {
                return collator.compare(t, qtext(other)) < 0;
            });
            const size_t at = size_t(pos - sorted_.begin());
            sorted_.insert(pos, quint32(id));
            tie_.insert(tie_.begin() + qsizetype(at), char(at > 0 && collator.compare(qtext(sorted_[at - 1]), t) == 0));
            if (at + 1 < sorted_.size())
                tie_[at + 1] = collator.compare(t, qtext(sorted_[at + 1])) == 0;
        }
    }
    rank_.assign(n, 0);
    quint32 r = 0;
    // The rank goes up only at entries that do not tie. For example, sorted a, A, b with a and A
    // equal get ranks 1, 1, 2.
    for (size_t i = 0; i < n; ++i) {
        if (!tie_[i])
            ++r;
        rank_[sorted_[i]] = r;
    }
    rankCount_ = r;
    ranked_ = n;
    return rank_;
}

// ---- DatasetModel

namespace {

// Numeric types become Number, date, date-time and time become Time, and everything else is Text.
// The kind selects the cache and rank paths below.
DatasetModel::Kind kindOf(const QMetaType &type)
{
    if (dbvalue::isNumeric(type))
        return DatasetModel::Kind::Number;
    switch (type.id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return DatasetModel::Kind::Time;
    default:
        return DatasetModel::Kind::Text;
    }
}

} // namespace

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(data::Dataset *dataset)
{
    // The old dataset's connections are dropped first, so its signals no longer reach this model.
    for (const auto &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    dataset_ = dataset;
    connectDataset();
    reload();
}

void DatasetModel::connectDataset()
{
    data::Dataset *ds = dataset_;
    if (!ds)
        return;
    using data::Dataset;
    connections_ << connect(ds, &Dataset::reloaded, this, &DatasetModel::reload)
                 << connect(ds, &Dataset::rowInserted, this, &DatasetModel::onRowInserted)
                 << connect(ds, &Dataset::rowRemoved, this, &DatasetModel::onRowRemoved)
                 << connect(ds, &Dataset::rowChanged, this, &DatasetModel::onRowChanged)
                 << connect(ds, &Dataset::fieldChanged, this, &DatasetModel::onFieldChanged)
                 << connect(ds, &Dataset::stateChanged, this, &DatasetModel::onStateChanged)
                 << connect(ds, &QObject::destroyed, this, [this] {
                        connections_.clear();
                        reload();
                    });
}

void DatasetModel::setColumns(const QList<GridColumn> &columns)
{
    // Changing columns resets the whole model, and resolveFields also discards every column cache.
    beginResetModel();
    columns_ = columns;
    resolveFields();
    endResetModel();
}

int DatasetModel::findColumn(const QString &field) const
{
    // Field names match without regard to case; the first match wins, and -1 means none.
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetModel::value(int row, int column) const
{
    // An out-of-range column, an unresolved field or a missing dataset gives an invalid QVariant.
    const int field = column >= 0 && column < columns_.size() ? fieldOf(column) : -1;
    return field >= 0 && dataset_ ? dataset_->value(row, field) : QVariant();
}

QString DatasetModel::format(const QVariant &value, int column) const
{
    if (value.isNull())
        return {};
    const int field = fieldOf(column);
    // The field's declared type is used when the column is resolved, and the value's own type
    // otherwise. displayFormat applies only to date, date-time and time values; everything else
    // goes through dbvalue::format.
    const QMetaType type = field >= 0 ? dataset_->fields()[field].type : value.metaType();
    const QString &fmt = columns_[column].displayFormat;
    if (!fmt.isEmpty()) {
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            return locale_.toString(value.toDateTime(), fmt);
        case QMetaType::QDate:
            return locale_.toString(value.toDate(), fmt);
        case QMetaType::QTime:
            return locale_.toString(value.toTime(), fmt);
        default:
            break;
        }
    }
    return dbvalue::format(value, type);
}

bool DatasetModel::isNull(int row, int column) const
{
    const int field = column >= 0 && column < columns_.size() ? fieldOf(column) : -1;
    if (field < 0 || !dataset_)
        return true;
    // A compact cell is checked in the store without building a QVariant; the pending row and
    // values kept aside go through the dataset.
    if (storedCompact(row, field))
        return dataset_->store().isNull(row, field);
    return dataset_->value(row, field).isNull();
}

// A stored row's cell that the store holds in compact form (not the row
// being typed, not a value kept aside).
bool DatasetModel::storedCompact(int row, int field) const
{
    const data::RowStore &store = dataset_->store();
    // Rows past the store's count, the row being edited or inserted, and values kept aside are not
    // compact.
    return row < store.rowCount() && row != pendingRow_ && !store.isAside(row, field);
}

QString DatasetModel::displayText(int row, int column) const
{
    if (column < 0 || column >= columns_.size() || row < 0 || row >= rows_)
        return {};
    const Cache &cache = cache_[size_t(column)];
    // Once the column cache is built, the text comes from the row's interned id; before that, it
    // is formatted from the value on each call.
    if (cache.valid)
        return cache.texts.qtext(cache.texts.idOf(row));
    return format(value(row, column), column);
}

// The number of a row's display text; a text column's stored texts go in
// as the bytes the store holds, without a QString.
quint32 DatasetModel::textId(int row, int column) const
{
    ColumnTexts &texts = cache_[size_t(column)].texts;
    const int field = fieldOf(column);
    // The byte path applies only to text columns whose store column is Text and whose cell is
    // compact, and a NULL cell interns the empty text. Every other cell is formatted and interned
    // as UTF-8.
    if (field >= 0 && kinds_[size_t(column)] == Kind::Text && storedCompact(row, field)) {
        const data::RowStore &store = dataset_->store();
        if (store.kind(field) == data::RowStore::Kind::Text)
            return texts.intern(store.isNull(row, field) ? std::string_view() : store.text(row, field));
    }
    const QByteArray utf8 = format(value(row, column), column).toUtf8();
    return texts.intern(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// Each column's texts are built when a filter, a sort or a list first needs
// them: opening the register pays only for the rows it shows.
namespace {

// A date-time format as a date part followed by a time part, so that each
// part is formatted once per distinct day and time of day; false when the
// format does not divide so (time first, a time zone, mixed).
bool splitFormat(const QString &format, QString &datePart, QString &timePart)
{
    // For example, "dd.MM.yyyy hh:mm" splits into "dd.MM.yyyy " and "hh:mm", while "hh:mm dd.MM"
    // returns false because a date letter follows a time letter.
    qsizetype firstTime = -1;
    bool dateAfterTime = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // A quoted literal is skipped whole, and an unclosed quote rejects the format.
        if (c == u'\'') {
            i = format.indexOf(u'\'', i + 1);
            if (i < 0)
                return false;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // A run of the same letter counts as one field.
        while (j < format.size() && format.at(j) == c)
            ++j;
        // A time-zone letter rejects the format.
        if (c == u't')
            return false;
        if (QStringView(u"hHmszaApP").contains(c)) {
            if (firstTime < 0)
                firstTime = i;
        } else if (QStringView(u"dMy").contains(c) && firstTime >= 0) {
            dateAfterTime = true;
        }
        i = j;
    }
    if (dateAfterTime)
        return false;
    // With no time letters, the whole format is the date part and the time part stays empty.
    datePart = firstTime < 0 ? format : format.left(firstTime);
    timePart = firstTime < 0 ? QString() : format.mid(firstTime);
    return true;
}

std::string utf8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace

// Each column's texts are built when a filter, a sort or a list first needs
// them. Texts come as the store holds them; date-times are formatted a day
// and a time of day at a time, numbers once per distinct value.
void DatasetModel::buildCache(int column) const
{
    Cache &cache = cache_[size_t(column)];
    if (cache.valid)
        return;
    cache.texts.clear();
    cache.texts.reserveRows(size_t(rows_));
    ColumnTexts &texts = cache.texts;
    const int field = fieldOf(column);
    using SK = data::RowStore::Kind;
    const data::RowStore *store = field >= 0 && dataset_ ? &dataset_->store() : nullptr;
    const SK sk = store && field < store->columnCount() ? store->kind(field) : SK::Unset;
    const Kind kind = kinds_[size_t(column)];
    // A row whose value is not in the store's compact form, or is NULL, needs
    // no formatting of its own: true when it was appended here.
    const auto appendedAsIs = [&](int r) {
        if (!storedCompact(r, field))
            texts.appendRow(textId(r, column));
        else if (store->isNull(r, field))
            texts.appendRow(texts.intern(std::string_view()));
        else
            return false;
        return true;
    };

    bool built = false;
    // Date and date-time store columns format the date part once per distinct Julian day and the
    // time part once per distinct millisecond of the day, then join the two.
    if (kind == Kind::Time && (sk == SK::DateTime || sk == SK::Date)) {
        QString pattern = columns_[column].displayFormat;
        // An empty displayFormat falls back to the default locale's short format for the store
        // kind.
        if (pattern.isEmpty())
            pattern = sk == SK::DateTime ? QLocale().dateTimeFormat(QLocale::ShortFormat)
                                        : QLocale().dateFormat(QLocale::ShortFormat);
        QString datePart, timePart;
        if (splitFormat(pattern, datePart, timePart)) {
            std::unordered_map<qint64, std::string> days;
            std::unordered_map<qint64, std::string> times;
            std::string text;
            built = true;
            int checked = 0;
            for (int r = 0; r < rows_ && built; ++r) {
                if (appendedAsIs(r))
                    continue;
                qint64 day = 0, ms = 0;
                // A Date column stores the day as int32. A DateTime key splits into day and
                // milliseconds, and a negative remainder borrows a day so ms stays between 0 and
                // msPerDay - 1.
                if (sk == SK::Date) {
                    day = store->int32(r, field);
                } else {
                    const qint64 key = store->int64(r, field);
                    day = key / data::RowStore::msPerDay;
                    ms = key % data::RowStore::msPerDay;
                    if (ms < 0)
                        ms += data::RowStore::msPerDay, --day;
                }
                auto d = days.find(day);
                if (d == days.end())
                    d = days.emplace(day, utf8(locale_.toString(QDate::fromJulianDay(day), datePart))).first;
                text = d->second;
                if (!timePart.isEmpty()) {
                    // The time map is emptied once it holds over 200000 entries, which keeps its
                    // size bounded.
                    if (times.size() > 200000)
                        times.clear();
                    auto t = times.find(ms);
                    if (t == times.end())
                        t = times.emplace(ms, utf8(locale_.toString(QTime::fromMSecsSinceStartOfDay(int(ms)), timePart))).first;
                    text += t->second;
                }
                // The first rows are held against the whole format: any
                // difference and the column goes the plain way.
                if (checked < 64) {
                    ++checked;
                    if (text != utf8(format(value(r, column), column)))
                        built = false;
                }
                texts.appendRow(texts.intern(text));
            }
            // On any mismatch, the partial cache is discarded and the plain loop below formats
            // each row.
            if (!built) {
                cache.texts.clear();
                cache.texts.reserveRows(size_t(rows_));
            }
        }
    } else if (kind == Kind::Number && (sk == SK::Int32 || sk == SK::Int64 || sk == SK::Decimal || sk == SK::Real)) {
        std::unordered_map<qint64, quint32> seen;
        // Integers in a locale that writes them in Latin digits: written here.
        bool plainDigits = (sk == SK::Int32 || sk == SK::Int64) && dbvalue::isInteger(dataset_->fields()[field].type)
                           && locale_.toString(-1234567890LL) == QLatin1String("-1234567890");
        int checked = 0;
        char digits[24];
        for (int r = 0; r < rows_; ++r) {
            if (appendedAsIs(r))
                continue;
            qint64 raw = 0;
            if (sk == SK::Int32)
                raw = store->int32(r, field);
            else if (sk == SK::Real) {
                const double real = store->real(r, field);
                // Reals are keyed by their bit pattern, so equal doubles share a text; 0.0 and
                // -0.0 have different bits and are formatted separately.
                std::memcpy(&raw, &real, sizeof raw);
            }
            else
                raw = store->int64(r, field);
            // A raw value already seen reuses its id without formatting.
            const auto it = seen.find(raw);
            if (it != seen.end()) {
                texts.appendRow(it->second);
                continue;
            }
            // Integers are written with to_chars only when the probe number comes out unchanged.
            // That rules out other digits, other minus signs and group separators, which
            // resolveFields turns off.
            if (plainDigits) {
                const auto end = std::to_chars(digits, digits + sizeof digits, raw).ptr;
                const std::string_view text(digits, size_t(end - digits));
                if (checked < 64) {
                    ++checked;
                    // The first 64 values written this way are compared with format(), and one
                    // mismatch turns digit writing off for the rest of the column.
                    plainDigits = text == utf8(format(value(r, column), column));
                }
                if (plainDigits) {
                    texts.appendRow(texts.intern(text));
                    continue;
                }
            }
            const quint32 id = textId(r, column);
            // The seen map stops growing at a million entries; later distinct values are still
            // formatted, just not remembered.
            if (seen.size() < 1000000)
                seen.emplace(raw, id);
            texts.appendRow(id);
        }
        built = true;
    }
    // Other kinds, date formats that do not split, and date columns that failed the check are
    // formatted row by row.
    if (!built)
        for (int r = 0; r < rows_; ++r)
            texts.appendRow(textId(r, column));
    cache.valid = true;
}

const ColumnTexts &DatasetModel::texts(int column) const
{
    buildCache(column);
    return cache_[size_t(column)].texts;
}

// Returns one QString per row, in row order.
std::vector<QString> DatasetModel::columnTexts(int column) const
{
    const ColumnTexts &t = texts(column);
    std::vector<QString> out;
    out.reserve(size_t(rows_));
    for (int r = 0; r < rows_; ++r)
        out.push_back(t.qtext(t.idOf(r)));
    return out;
}

void DatasetModel::recache(int row, int column)
{
    Cache &cache = cache_[size_t(column)];
    cache.ranksValid = false;
    // Ranks are dropped even when texts are not cached. A row outside the cached ids leaves the
    // texts unchanged.
    if (!cache.valid || row < 0 || size_t(row) >= cache.texts.ids().size())
        return;
    cache.texts.setRow(row, textId(row, column));
}

QStringList DatasetModel::distinctValues(int column) const
{
    const ColumnTexts &t = texts(column);
    // Interned texts are never removed, so only ids some row still uses are listed. The empty text
    // is left out, and the rest are sorted case-insensitively.
    std::vector<char> used(size_t(t.distinctCount()), 0);
    for (const quint32 id : t.ids())
        used[id] = 1;
    QStringList values;
    for (quint32 id = 0; id < quint32(used.size()); ++id)
        if (used[id] && !t.text(id).empty())
            values.append(t.qtext(id));
    const QCollator collator = textCollator();
    std::sort(values.begin(), values.end(), collator);
    return values;
}

// Date-times become milliseconds counted from Julian day 0, dates the same at midnight, and times
// milliseconds of the day. For example, day 2 at 00:00:01 gives 2 * 86400000 + 1000 = 172801000.
double DatasetModel::numberKey(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return double(dt.date().toJulianDay()) * 86400000.0 + dt.time().msecsSinceStartOfDay();
    }
    case QMetaType::QDate:
        return double(v.toDate().toJulianDay()) * 86400000.0;
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay();
    default:
        // Only an order: money's distinct values stay distinct as doubles.
        if (dbvalue::isDecimal(v.metaType())) {
            const data::Decimal d = v.value<data::Decimal>();
            // For example, 12345 units at scale 2 give 123.45.
            return double(d.units()) / std::pow(10.0, d.scale());
        }
        return v.toDouble();
    }
}

// Texts take the rank of their distinct text; numbers and date-times are
// ranked by one sort of their values, read from the store without QVariants.
void DatasetModel::buildRanks(int column) const
{
    Cache &cache = cache_[size_t(column)];
    if (cache.ranksValid)
        return;
    const size_t n = size_t(rows_);
    cache.ranks.assign(n, 0);
    const int field = fieldOf(column);
    if (field < 0 || !dataset_) {
        cache.rankCount = 0;
        cache.ranksValid = true;
        return;
    }
    if (kinds_[size_t(column)] == Kind::Text) {
        // Each row takes its interned text's rank, which starts at 1. NULL rows get rank 0, below
        // every value.
        static const QCollator collator = textCollator();
        buildCache(column);
        const std::vector<quint32> &idRanks = cache.texts.ranks(collator);
        const std::vector<quint32> &ids = cache.texts.ids();
        for (size_t r = 0; r < n; ++r)
            cache.ranks[r] = isNull(int(r), column) ? 0 : idRanks[ids[r]];
        cache.rankCount = cache.texts.rankCount();
        cache.ranksValid = true;
        return;
    }
    const data::RowStore &store = dataset_->store();
    using SK = data::RowStore::Kind;
    const SK kind = store.columnCount() > field ? store.kind(field) : SK::Unset;
    // Store-backed keys are read directly. Decimal units are divided by 10 to the scale, and
    // unsigned 64-bit values are converted as unsigned.
    const double divisor = kind == SK::Decimal ? std::pow(10.0, store.scale(field)) : 1.0;
    const bool unsignedWide = kind == SK::Int64 && dataset_->fields()[field].type.id() == QMetaType::ULongLong;
    std::vector<std::pair<double, quint32>> keyed;
    keyed.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        const int row = int(r);
        double key = 0;
        if (storedCompact(row, field) && kind != SK::Variant && kind != SK::Unset) {
            // NULL rows stay out of keyed and keep rank 0.
            if (store.isNull(row, field))
                continue;
            switch (kind) {
            case SK::Int32: key = store.int32(row, field); break;
            case SK::Date: key = double(store.int32(row, field)) * 86400000.0; break;
            case SK::Int64:
                key = unsignedWide ? double(quint64(store.int64(row, field))) : double(store.int64(row, field));
                break;
            case SK::Decimal: key = double(store.int64(row, field)) / divisor; break;
            case SK::DateTime: key = double(store.int64(row, field)); break;
            case SK::Real: key = store.real(row, field); break;
            default: key = numberKey(dataset_->value(row, field)); break;
            }
        } else {
            const QVariant v = dataset_->value(row, field);
            if (v.isNull())
                continue;
            key = numberKey(v);
        }
        keyed.emplace_back(key, quint32(r));
    }
    // Pairs sort by key, then by row, and equal keys share a rank: keys 5, 5, 7 give ranks 1, 1,
    // 2.
    std::sort(keyed.begin(), keyed.end());
    quint32 rank = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i].first != keyed[i - 1].first)
            ++rank;
        cache.ranks[keyed[i].second] = rank;
    }
    cache.rankCount = rank;
    cache.ranksValid = true;
}

const std::vector<quint32> &DatasetModel::sortRanks(int column) const
{
    buildRanks(column);
    return cache_[size_t(column)].ranks;
}

quint32 DatasetModel::sortRankCount(int column) const
{
    buildRanks(column);
    return cache_[size_t(column)].rankCount;
}

void DatasetModel::resolveFields()
{
    // Every column cache is reset here, so texts and ranks are rebuilt lazily after any reload.
    // The locale is read afresh with group separators turned off.
    fields_.assign(size_t(columns_.size()), -1);
    kinds_.assign(size_t(columns_.size()), Kind::Text);
    cache_.assign(size_t(columns_.size()), Cache{});
    locale_ = QLocale();
    locale_.setNumberOptions(locale_.numberOptions() | QLocale::OmitGroupSeparator);
    const data::Dataset *ds = dataset_;
    rows_ = ds && ds->isOpen() ? ds->rowCount() : 0;
    // The current row counts as pending only while the dataset is editing.
    pendingRow_ = ds && ds->isEditing() ? ds->currentRow() : -1;
    if (!ds || !ds->isOpen())
        return;
    for (int c = 0; c < columns_.size(); ++c) {
        const int f = ds->findField(columns_[c].field);
        fields_[size_t(c)] = f;
        if (f >= 0)
            kinds_[size_t(c)] = kindOf(ds->fields()[f].type);
    }
}

void DatasetModel::reload()
{
    beginResetModel();
    resolveFields();
    endResetModel();
}

void DatasetModel::onRowInserted(int row)
{
    // An index outside 0 to rows_ falls back to a full reset.
    if (row < 0 || row > rows_) {
        reload();
        return;
    }
    beginInsertRows({}, row, row);
    ++rows_;
    // A pending row at the insertion point is the new row itself.
    if (pendingRow_ > row)
        ++pendingRow_;
    for (int c = 0; c < columns_.size(); ++c) {
        Cache &cache = cache_[size_t(c)];
        cache.ranksValid = false;
        // A built cache gets the new row's text at its position; an unbuilt cache stays unbuilt.
        if (cache.valid)
            cache.texts.insertRow(row, textId(row, c));
    }
    endInsertRows();
}

void DatasetModel::onRowRemoved(int row)
{
    if (row < 0 || row >= rows_) {
        reload();
        return;
    }
    beginRemoveRows({}, row, row);
    --rows_;
    // Removing the pending row forgets it, and a pending row after the removed one moves up by
    // one.
    if (pendingRow_ == row)
        pendingRow_ = -1;
    else if (pendingRow_ > row)
        --pendingRow_;
    for (Cache &cache : cache_) {
        cache.ranksValid = false;
        if (cache.valid)
            cache.texts.removeRow(row);
    }
    endRemoveRows();
}

void DatasetModel::rowDataChanged(int row)
{
    if (row < 0 || row >= rows_ || columns_.isEmpty())
        return;
    for (int c = 0; c < columns_.size(); ++c)
        recache(row, c);
    // The whole row is reported as changed.
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void DatasetModel::onRowChanged(int row)
{
    rowDataChanged(row);
}

// One typed value: the cells of that field in the current row, nothing else.
void DatasetModel::onFieldChanged(int field)
{
    // The change is taken to be in the dataset's current row, and only the columns bound to that
    // field are refreshed.
    const int row = dataset_ ? dataset_->currentRow() : -1;
    if (row < 0 || row >= rows_)
        return;
    for (int c = 0; c < columns_.size(); ++c) {
        if (fieldOf(c) != field)
            continue;
        recache(row, c);
        emit dataChanged(index(row, c), index(row, c));
    }
}

// A pending row that ends (posted or dropped) shows its stored values and
// takes its place among the others again.
void DatasetModel::onStateChanged(data::DatasetState state)
{
    const data::Dataset *ds = dataset_;
    if (state == data::DatasetState::Edit || state == data::DatasetState::Insert) {
        pendingRow_ = ds ? ds->currentRow() : -1;
        return;
    }
    // On leaving Edit or Insert, the row that was pending is refreshed when the dataset still has
    // it.
    const int ended = pendingRow_;
    pendingRow_ = -1;
    // A dropped new row is gone already; its removal follows.
    if (ds && ended >= 0 && ended < ds->rowCount())
        rowDataChanged(ended);
}

void DatasetModel::setCellLook(const QFont &font, const QColor &background, const QColor &foreground)
{
    font_ = font;
    background_ = background;
    foreground_ = foreground;
}

CellParams DatasetModel::cellParams(int row, int column) const
{
    // The look starts from setCellLook, turns bold if the column asks for it, and the provider may
    // then change any of it.
    CellParams params{background_, foreground_, font_};
    if (columns_[column].bold)
        params.font.setBold(true);
    if (provider_)
        provider_(columns_[column], row, params);
    return params;
}

void DatasetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    const bool valid = index.isValid() && index.column() < columns_.size() && index.row() < rows_;
    const int row = index.row();
    const int c = index.column();
    std::optional<CellParams> params;
    // cellParams runs at most once per call, and only when a look role is asked for.
    auto cell = [&]() -> const CellParams & {
        if (!params)
            params = cellParams(row, c);
        return *params;
    };
    for (QModelRoleData &rd : roleDataSpan) {
        if (!valid) {
            rd.clearData();
            continue;
        }
        switch (rd.role()) {
        case Qt::DisplayRole:
            rd.setData(displayText(row, c));
            break;
        case Qt::TextAlignmentRole:
            rd.setData(int(columns_[c].alignment.toInt()));
            break;
        case Qt::FontRole: {
            const QFont &font = cell().font;
            // Font, background and foreground are reported only when they differ from the grid's
            // own look; an equal value gives an invalid QVariant, so the view's defaults apply.
            rd.setData(font == font_ ? QVariant() : QVariant(font));
            break;
        }
        case Qt::BackgroundRole: {
            const QColor &color = cell().background;
            rd.setData(color == background_ ? QVariant() : QVariant(QBrush(color)));
            break;
        }
        case Qt::AccessibleDescriptionRole: {
            const QString &text = cell().description;
            rd.setData(text.isEmpty() ? QVariant() : QVariant(text));
            break;
        }
        case Qt::ForegroundRole: {
            const QColor &color = cell().foreground;
            rd.setData(color == foreground_ ? QVariant() : QVariant(QBrush(color)));
            break;
        }
        default:
            rd.clearData();
        }
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    QModelRoleData rd(role);
    // data goes through multiData with a single role, so the two paths always agree.
    multiData(index, rd);
    return rd.data();
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[section].title;
    if (role == Qt::TextAlignmentRole)
        return int(columns_[section].titleAlignment.toInt());
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    // Cells are selectable but never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace ui
