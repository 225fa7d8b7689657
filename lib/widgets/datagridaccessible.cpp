/*
 * Exposes the data grid, its filter row and its footer to assistive technology through Qt's
 * accessibility interfaces, installed once by a factory that matches the three widget classes by
 * name. The grid's interface is a table whose children are numbered row-major with an extra
 * leading row for titles and column for markers, then the filter row, footer and pop-up menu.
 * Cell, title, marker and footer interfaces are created on first request, registered with
 * QAccessible and cached by index or column. Table cells are forgotten and deleted whenever the
 * model resets, re-lays out, or gains or loses rows or columns; footer cells live as long as the
 * footer's interface.
 */
#include "datagridaccessible.h"

#include "datagrid.h"
#include "datagridfilterheader.h"
#include "datagridfooter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <map>

namespace ui {

namespace {

// Maps a widget-local rectangle to screen coordinates by moving only its top-left corner, keeping
// the size; a widget that is not visible yields an empty rectangle, which callers read as
// "invisible".
QRect globalRect(const QWidget *w, const QRect &local)
{
    return w->isVisible() ? QRect(w->mapToGlobal(local.topLeft()), local.size()) : QRect();
}

// An element with no object and no children of its own, whose text is read only.
class AccessibleLeaf : public QAccessibleInterface {
public:
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Text changes are ignored: every leaf built on this reports read-only data.
    void setText(QAccessible::Text, const QString &) override {}
};

// One child of the grid's table: a data cell, a column title, a row marker
// or the corner. It holds places, not data: the grid drops its children
// whenever rows or columns change.
class GridCell : public AccessibleLeaf, public QAccessibleTableCellInterface {
public:
    enum Kind { Cell, ColumnTitle, RowMarker, Corner };

    GridCell(DataGrid *grid, Kind kind, int row, int column) : grid_(grid), kind_(kind), row_(row), column_(column) {}

    // A row or column of -1 stands for the title row or the marker column, so negatives pass; only
    // indexes past the model's current size fail. The guarded pointer turns null once the grid is
    // destroyed, which also fails here.
    bool isValid() const override
    {
        if (!grid_ || !grid_->model())
            return false;
        const QAbstractItemModel *m = grid_->model();
        return (row_ < 0 || row_ < m->rowCount()) && (column_ < 0 || column_ < m->columnCount());
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(grid_); }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (kind_) {
        case Cell: {
            // Uses the model's display text as the name and its accessible-description role as the
            // description; other text kinds are empty.
            const QModelIndex index = grid_->model()->index(row_, column_);
            if (t == QAccessible::Name)
                return index.data().toString();
            if (t == QAccessible::Description)
                return index.data(Qt::AccessibleDescriptionRole).toString();
            return {};
        }
        case ColumnTitle:
            return t == QAccessible::Name ? grid_->model()->headerData(column_, Qt::Horizontal).toString() : QString();
        default:
            return {};
        }
    }

    QAccessible::Role role() const override
    {
        switch (kind_) {
        case Cell:
            return QAccessible::Cell;
        case ColumnTitle:
            return QAccessible::ColumnHeader;
        case RowMarker:
            return QAccessible::RowHeader;
        default:
            return QAccessible::Pane;
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        // Marker and corner carry column -1 and so are never counted as in a hidden column.
        const bool hiddenColumn = column_ >= 0 && grid_->isColumnHidden(column_);
        // An empty rectangle, from a hidden widget or a cell scrolled out of the viewport, also
        // counts as invisible.
        st.invisible = hiddenColumn || rect().isEmpty();
        if (kind_ == Cell) {
            const QModelIndex index = grid_->model()->index(row_, column_);
            st.selectable = true;
            st.focusable = true;
            st.readOnly = true;
            st.selected = grid_->selectionModel()->isSelected(index);
            st.focused = grid_->hasFocus() && grid_->currentIndex() == index;
        }
        return st;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView *titles = grid_->horizontalHeader();
        const QHeaderView *markers = grid_->verticalHeader();
        switch (kind_) {
        case Cell: {
            // visualRect is in viewport coordinates and can lie outside it when scrolled away;
            // such cells report an empty rectangle instead of an off-screen one.
            const QRect r = grid_->visualRect(grid_->model()->index(row_, column_));
            return r.intersects(grid_->viewport()->rect()) ? globalRect(grid_->viewport(), r) : QRect();
        }
        case ColumnTitle:
            // Titles are placed by the header's viewport position, so they follow horizontal
            // scrolling and user-reordered columns.
            return globalRect(titles, QRect(titles->sectionViewportPosition(column_), 0, titles->sectionSize(column_),
                                            titles->height()));
        case RowMarker:
            return globalRect(markers, QRect(0, markers->sectionViewportPosition(row_), markers->width(),
                                             markers->sectionSize(row_)));
        default:
            // The corner is the square left of the titles and above the markers, inset by the
            // grid's frame.
            return globalRect(grid_, QRect(grid_->frameWidth(), grid_->frameWidth(), markers->width(), titles->height()));
        }
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Only data cells offer the table-cell interface; titles, markers and the corner answer
        // null.
        return t == QAccessible::TableCellInterface && kind_ == Cell ? static_cast<QAccessibleTableCellInterface *>(this)
                                                                     : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // The title of column c is child c + 1 of the table, the first row of the numbering.
        return {parent()->child(column_ + 1)};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        // Row r's marker is the first child of row r + 1. With 3 columns the width is 4, so row
        // 0's marker is child 4.
        return {parent()->child((row_ + 1) * (grid_->model()->columnCount() + 1))};
    }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    const DataGrid *grid() const { return grid_; }
    int childIndex() const
    {
        // Inverse of the decoding in GridAccessible::child: with 3 columns, cell (0, 0) is (0 + 1)
        // * 4 + 0 + 1 = 5.
        return (row_ + 1) * (grid_->model()->columnCount() + 1) + column_ + 1;
    }

private:
    QPointer<DataGrid> grid_;
    Kind kind_;
    int row_;
    int column_;
};

// The grid: a table whose children are laid out as Qt's item views count
// them (titles in row 0, markers in column 0), so the focus and selection
// events the view sends name the right cell; the filter row and the footer
// follow the table's children.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // The inner watch_ object is the connections' context, so they are cut when this interface is
    // destroyed and never call into a dead one.
    explicit GridAccessible(DataGrid *grid) : QAccessibleWidget(grid, QAccessible::Table)
    {
        // Cells are places: any change of rows or columns makes them stale.
        const QAbstractItemModel *m = grid->model();
        if (!m)
            return;
        const auto drop = [this] { dropChildren(); };
        QObject::connect(m, &QAbstractItemModel::modelReset, &watch_, drop);
        QObject::connect(m, &QAbstractItemModel::layoutChanged, &watch_, drop);
        QObject::connect(m, &QAbstractItemModel::rowsInserted, &watch_, drop);
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, &watch_, drop);
        QObject::connect(m, &QAbstractItemModel::rowsMoved, &watch_, drop);
        QObject::connect(m, &QAbstractItemModel::columnsInserted, &watch_, drop);
        QObject::connect(m, &QAbstractItemModel::columnsRemoved, &watch_, drop);
    }
    // Cached cells are registered with QAccessible and must be deleted here, or they would outlive
    // the grid's interface.
    ~GridAccessible() override { dropChildren(); }

    DataGrid *grid() const { return static_cast<DataGrid *>(widget()); }

    // Table children first, extras after them; both child() and indexOfChild() depend on this
    // split.
    int childCount() const override { return tableChildren() + int(extras().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int cells = tableChildren();
        if (index < 0)
            return nullptr;
        // Indexes past the table map onto extras() in its order: the filter row, then the footer
        // if shown, then the menu.
        if (index >= cells) {
            const QList<QWidget *> more = extras();
            return index - cells < more.size() ? QAccessible::queryAccessibleInterface(more[index - cells]) : nullptr;
        }
        // A cached interface is reused so repeated queries for the same place return the same id
        // until the cache is dropped.
        if (auto it = children_.constFind(index); it != children_.cend())
            return QAccessible::accessibleInterface(*it);
        const int width = columns() + 1;
        // Decodes the row-major numbering: with 3 columns (width 4), index 6 gives row 6 / 4 - 1 =
        // 0 and column 6 % 4 - 1 = 1; index 0 gives -1 and -1, the corner.
        const int row = index / width - 1;
        const int column = index % width - 1;
        const GridCell::Kind kind = row < 0 && column < 0 ? GridCell::Corner
                                    : row < 0             ? GridCell::ColumnTitle
                                    : column < 0          ? GridCell::RowMarker
                                                          : GridCell::Cell;
        auto *cell = new GridCell(grid(), kind, row, column);
        children_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int indexOfChild(const QAccessibleInterface *iface) const override
    {
        if (!iface)
            return -1;
        // A cell of another grid, or one whose place no longer exists, is not a child here.
        if (auto *cell = dynamic_cast<const GridCell *>(iface))
            return cell->grid() == grid() && cell->isValid() ? cell->childIndex() : -1;
        const int extra = int(extras().indexOf(qobject_cast<QWidget *>(iface->object())));
        return extra < 0 ? -1 : tableChildren() + extra;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        // Extras are tested first, so a point over the filter row resolves to that widget's
        // interface rather than to a title cell.
        for (QWidget *w : extras())
            if (globalRect(w, w->rect()).contains(global))
                return QAccessible::queryAccessibleInterface(w);
        const QWidget *viewport = grid()->viewport();
        // indexAt takes viewport coordinates; points outside any cell give an invalid index and no
        // child.
        const QModelIndex index = grid()->indexAt(viewport->mapFromGlobal(global));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTableInterface
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Bounds are checked here because child() would otherwise hand back a title or marker for
        // an out-of-range cell.
        if (row < 0 || row >= rowCount() || column < 0 || column >= columns())
            return nullptr;
        return child((row + 1) * (columns() + 1) + column + 1);
    }
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        return grid()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return grid()->model() ? grid()->model()->rowCount() : 0; }
    int selectedCellCount() const override { return int(selection().size()); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : selection())
            cells << cellAt(index.row(), index.column());
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (const QModelIndex &index : grid()->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return grid()->selectionModel()->isRowSelected(row, {}); }
    // Selecting a row moves the grid's cursor there, as a click does.
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowCount())
            return false;
        // Keeps the current column, falling back to 0 when there is no current index.
        const int column = qMax(0, grid()->currentIndex().column());
        grid()->setCurrentIndex(grid()->model()->index(row, column));
        // The grid may not move to the requested row; then this reports failure instead of
        // assuming success.
        return grid()->currentIndex().row() == row;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { dropChildren(); }

private:
    int columns() const { return grid()->model() ? grid()->model()->columnCount() : 0; }
    // With a model, the title row always exists: 0 rows and 3 columns still give 4 children, the
    // corner and three titles. Without a model there are none, and the header still appears as the
    // first extra.
    int tableChildren() const { return grid()->model() ? (rowCount() + 1) * (columns() + 1) : 0; }
    QModelIndexList selection() const { return grid()->selectionModel()->selectedIndexes(); }

    // The filter row, the footer while it is shown, then the pop-up menu
    // (it opens on its own, apart from the grid, but belongs to it).
    QList<QWidget *> extras() const
    {
        QList<QWidget *> widgets{grid()->horizontalHeader()};
        // Only a direct child footer counts, and only while it is not explicitly hidden.
        if (auto *footer = grid()->findChild<GridFooter *>(QString(), Qt::FindDirectChildrenOnly);
            footer && !footer->isHidden())
            widgets << footer;
        if (QMenu *menu = grid()->popupMenu())
            widgets << menu;
        return widgets;
    }

    void dropChildren() const
    {
        // Deleting through QAccessible unregisters each id, so later queries rebuild the cells
        // against the current model.
        for (QAccessible::Id id : std::as_const(children_))
            QAccessible::deleteAccessibleInterface(id);
        children_.clear();
    }

    QObject watch_;
    // Keyed by child index; mutable because const queries fill it lazily.
    mutable QHash<int, QAccessible::Id> children_;
};

// The title row as its filter editors, in the order the user sees them.
class FilterRowAccessible : public QAccessibleWidget {
public:
    explicit FilterRowAccessible(FilterHeader *header) : QAccessibleWidget(header, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        // Falls back to a fixed name only when the header has no accessible name of its own.
        return t == QAccessible::Name && own.isEmpty() ? QStringLiteral("Фильтры") : own;
    }
    int childCount() const override { return int(editors().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> list = editors();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *iface) const override
    {
        return iface ? int(editors().indexOf(qobject_cast<QWidget *>(iface->object()))) : -1;
    }

private:
    QList<QWidget *> editors() const
    {
        const auto *header = static_cast<const FilterHeader *>(widget());
        QList<QWidget *> list;
        // Walks visual positions and maps each to its logical column, so editors follow the order
        // the user sees after dragging; hidden columns and columns without an editor are skipped.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (QWidget *editor = header->editor(logical); editor && !header->isSectionHidden(logical))
                list << editor;
        }
        return list;
    }
};

// One footer cell: its text, and the title of the column it stands under.
class FooterCell : public AccessibleLeaf {
public:
    FooterCell(GridFooter *footer, int column) : footer_(footer), column_(column) {}

    // Valid while the footer lives and the column is still below its column count.
    bool isValid() const override { return footer_ && column_ < footer_->columnCount(); }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(footer_); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return footer_->cellText(column_);
        // The description carries the column title so a footer value can be read with what it sums
        // up.
        if (t == QAccessible::Description)
            return footer_->columnTitle(column_);
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        st.readOnly = true;
        st.invisible = rect().isEmpty();
        return st;
    }
    QRect rect() const override { return isValid() ? globalRect(footer_, footer_->cellRect(column_)) : QRect(); }
    int column() const { return column_; }

private:
    QPointer<GridFooter> footer_;
    int column_;
};

// The footer: the cells that say something, in the order the user sees them;
// its own name reads them all ("Заявок: 12").
class FooterAccessible : public QAccessibleWidget {
public:
    explicit FooterAccessible(GridFooter *footer) : QAccessibleWidget(footer, QAccessible::Footer) {}
    ~FooterAccessible() override
    {
        for (const auto &[column, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }

    GridFooter *footer() const { return static_cast<GridFooter *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        // An explicitly set name wins; otherwise the spoken cells' texts are joined with single
        // spaces.
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        QStringList texts;
        for (int column : footer()->spokenColumns())
            texts << footer()->cellText(column);
        return texts.join(QLatin1Char(' '));
    }
    int childCount() const override { return int(footer()->spokenColumns().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<int> columns = footer()->spokenColumns();
        if (index < 0 || index >= columns.size())
            return nullptr;
        const int column = columns[index];
        // Cached by column, not by position, so the same column keeps its interface when
        // spokenColumns changes order or size.
        if (auto it = cells_.find(column); it != cells_.end())
            return QAccessible::accessibleInterface(it->second);
        auto *cell = new FooterCell(footer(), column);
        cells_[column] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }
    int indexOfChild(const QAccessibleInterface *iface) const override
    {
        auto *cell = dynamic_cast<const FooterCell *>(iface);
        // parent() queries the footer's registered interface, which is this one, so only cells of
        // this footer match.
        return cell && cell->parent() == this ? int(footer()->spokenColumns().indexOf(cell->column())) : -1;
    }

private:
    // One per column for the footer's life, whatever is asked how often.
    mutable std::map<int, QAccessible::Id> cells_;
};

// Compares against each class's exact meta-object name and builds the matching interface; any
// other class gets null so other factories and Qt's defaults handle it.
QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(DataGrid::staticMetaObject.className()))
        return new GridAccessible(static_cast<DataGrid *>(object));
    if (className == QLatin1String(FilterHeader::staticMetaObject.className()))
        return new FilterRowAccessible(static_cast<FilterHeader *>(object));
    if (className == QLatin1String(GridFooter::staticMetaObject.className()))
        return new FooterAccessible(static_cast<GridFooter *>(object));
    return nullptr;
}

} // namespace

void installGridAccessibility()
{
    // A function-local static is initialized once, so the factory is installed only on the first
    // call however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ui
