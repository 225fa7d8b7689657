#include "datagrid.h"

#include <QScrollBar>

#include "datagridaccessible.h"
#include "datagriddelegate.h"
#include "datagridfilterheader.h"
#include "datagridfinddialog.h"
#include "datagridfooter.h"
#include "datagridindicator.h"
#include "datagridmodel.h"
#include "datagridproxy.h"
#include "dataset.h"
#include "error.h"
#include "handler.h"
#include "messagebox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>

namespace ui {

namespace {

// The widest of many texts. Measuring 100,000 strings with the font engine
// takes seconds; summed character advances rank them cheaply, and only the
// best-ranked few are measured exactly.
int widestText(const std::vector<QString> &texts, const QFontMetrics &metrics)
{
    QHash<char16_t, int> advance;
    std::vector<std::pair<int, size_t>> ranked;
    ranked.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        int estimate = 0;
        for (const QChar ch : texts[i]) {
            auto it = advance.constFind(ch.unicode());
            if (it == advance.cend())
                it = advance.insert(ch.unicode(), metrics.horizontalAdvance(ch));
            estimate += *it;
        }
        ranked.emplace_back(estimate, i);
    }
    const size_t measured = qMin<size_t>(ranked.size(), 64);
    std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(measured), ranked.end(), std::greater<>());
    int widest = 0;
    for (size_t i = 0; i < measured; ++i)
        widest = qMax(widest, metrics.horizontalAdvance(texts[ranked[i].second]));
    return widest;
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    installGridAccessibility();
    model_ = new DatasetModel(this);
    rows_ = new GridProxy(this);
    rows_->setSource(model_);
    header_ = new FilterHeader(this);
    setHorizontalHeader(header_);
    auto *indicator = new RowIndicator([this] { return currentIndex().isValid() ? currentIndex().row() : -1; },
                                       [this] {
                                           const data::Dataset *ds = dataset();
                                           return ds ? ds->state() : data::DatasetState::Inactive;
                                       },
                                       this);
    setVerticalHeader(indicator);
    setModel(rows_);
    setItemDelegate(new GridDelegate(this));
    footer_ = new GridFooter(header_, rows_, this);
    footer_->hide();

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Left on: the keys and the mouse scroll to the row they move to. The
    // dataset's own moves scroll in selectDatasetRow, and only when its row
    // really changed; typing into a row never moves the view.
    setAutoScroll(true);
    header_->setMinimumSectionSize(10);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    updateCellLook();

    model_->setCellParamsProvider([this](const GridColumn &column, int row, CellParams &params) {
        if (onGetCellParams)
            onGetCellParams(column, row, params);
    });
    header_->setValuesProvider([this](int logical) { return model_->distinctValues(logical); });
    connect(header_, &FilterHeader::filterChanged, this,
            [this](int logical, const QString &text, bool exact) { rows_->setFilter(logical, text, exact); });
    connect(header_, &FilterHeader::titleClicked, this, &DataGrid::titleClicked);
    connect(header_, &QHeaderView::sectionResized, this, &DataGrid::columnResized);
    header_->viewport()->installEventFilter(this);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { moveDatasetTo(current); });
    // A reset (reopen, filter, sort, columns) forgets the cursor; it goes
    // back to the dataset's row.
    connect(rows_, &QAbstractItemModel::modelReset, this, &DataGrid::selectDatasetRow);
    connect(rows_, &GridProxy::rowFilteredOut, this, &DataGrid::rowFilteredOut);
    // A new row, or the current one let in by the filters after a post.
    connect(rows_, &QAbstractItemModel::rowsInserted, this, &DataGrid::selectDatasetRow);
    // The current row sorted elsewhere after a post stays current and in sight.
    connect(rows_, &QAbstractItemModel::rowsMoved, this, [this] {
        if (currentIndex().isValid())
            scrollTo(currentIndex());
        verticalHeader()->viewport()->update();
    });
}

DataGrid::~DataGrid()
{
    // The dataset may outlive the grid; its signals must not reach a half-destroyed view.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
}

void DataGrid::setDataSource(data::DataSource *source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    source_ = source;
    dataset_ = source ? source->dataset() : nullptr;
    if (source) {
        using data::DataSource;
        connect(source, &DataSource::currentRowChanged, this, &DataGrid::selectDatasetRow);
        connect(source, &DataSource::stateChanged, this, [this] { verticalHeader()->viewport()->update(); });
        // Either may go first when a form or data module is torn down.
        connect(source, &QObject::destroyed, this, [this] { setDataSource(nullptr); });
        connect(dataset_, &QObject::destroyed, this, [this] { setDataSource(nullptr); });
        // A refresh keeps the view where the user left it.
        connect(dataset_, &data::Dataset::aboutToReplaceRows, this, &DataGrid::rememberView);
        connect(dataset_, &data::Dataset::backgroundRefreshDone, this, &DataGrid::restoreView);
    }
    model_->setDataset(dataset_);
}

void DataGrid::rememberView()
{
    const int top = rowAt(0);
    replacedView_ = ShownView{top >= 0 ? dataset_->keyOf(rows_->sourceRow(top)) : QVariant(), top,
                              horizontalScrollBar()->value()};
}

// The row that stood at the top stands there again, wherever new or gone rows moved it.
void DataGrid::restoreView()
{
    if (!replacedView_)
        return;
    const ShownView view = *std::exchange(replacedView_, std::nullopt);
    const int datasetRow = dataset_ ? dataset_->rowWithKey(view.topKey) : -1;
    int top = datasetRow >= 0 ? rows_->shownRow(datasetRow) : -1;
    if (top < 0)
        top = qMin(view.topRow, rows_->rowCount() - 1);
    if (top >= 0)
        scrollTo(rows_->index(top, qMax(firstVisibleColumn(), 0)), QAbstractItemView::PositionAtTop);
    horizontalScrollBar()->setValue(view.horizontal);
}

// The cursor goes through the selection model only when the dataset's row is
// not the one under it already: typing into a row moves and scrolls nothing.
void DataGrid::selectDatasetRow()
{
    keepCurrentRowShown();
    const QScopedValueRollback guard(syncing_, true);
    const data::Dataset *ds = dataset();
    const int shown = ds && ds->isOpen() ? rows_->shownRow(ds->currentRow()) : -1;
    if (shown < 0) {
        if (currentIndex().isValid() || selectionModel()->hasSelection())
            selectionModel()->clear();
    } else if (currentIndex().row() != shown || !selectionModel()->isRowSelected(shown, {})) {
        const int column = currentIndex().isValid() && !isColumnHidden(currentIndex().column())
                               ? currentIndex().column()
                               : firstVisibleColumn();
        const QModelIndex index = rows_->index(shown, qMax(column, 0));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    verticalHeader()->viewport()->update();
}

// A filter, a refresh or a move of the dataset that hides the current row
// makes the first shown row current, as a filter on the rows themselves
// would; with nothing shown there is no current record (currentRowHidden).
// Only a grid on screen moves the shared row, and one grid at a time: a
// closed window's grid keeps its filters without pulling the row away from
// the one the user sees, and two grids never pull it back and forth.
void DataGrid::keepCurrentRowShown()
{
    static bool moving = false;
    data::Dataset *ds = dataset();
    if (moving || !ds || ds->state() != data::DatasetState::Browse || !isVisible() || rows_->rowCount() == 0)
        return;
    if (!currentRowHidden())
        return;
    const QScopedValueRollback guard(moving, true);
    ds->setCurrentRow(rows_->sourceRow(0));
}

bool DataGrid::currentRowHidden() const
{
    const data::Dataset *ds = dataset();
    return ds && ds->isOpen() && ds->currentRow() >= 0 && rows_->shownRow(ds->currentRow()) < 0;
}

// False when the dataset refused to leave its row; the cursor is back on it.
bool DataGrid::moveDatasetTo(const QModelIndex &current)
{
    verticalHeader()->viewport()->update();
    if (syncing_ || rows_->isChanging() || !current.isValid())
        return true;
    data::Dataset *ds = dataset();
    const int row = rows_->sourceRow(current.row());
    if (!ds || !ds->isOpen() || row < 0 || row == ds->currentRow())
        return true;
    try {
        ds->setCurrentRow(row);
        // The row left behind may have been posted and sorted elsewhere,
        // shifting the one asked for.
        if (rows_->shownRow(ds->currentRow()) != currentIndex().row())
            selectDatasetRow();
        return true;
    } catch (const data::Error &e) {
        data::showDefaultError(e);
        selectDatasetRow();
        // A drag selects the row under the mouse after this returns: put
        // the cursor back once more when the event is over.
        QMetaObject::invokeMethod(this, &DataGrid::selectDatasetRow, Qt::QueuedConnection);
        return false;
    }
}

// A posted row that no longer passes the filters leaves; the row that now
// stands in its place (or the last one) becomes current.
void DataGrid::rowFilteredOut(int datasetRow, int formerShownRow)
{
    data::Dataset *ds = dataset();
    if (!ds || ds->state() != data::DatasetState::Browse || ds->currentRow() != datasetRow)
        return;
    const int count = rows_->rowCount();
    if (count == 0) {
        selectDatasetRow();
        return;
    }
    ds->setCurrentRow(rows_->sourceRow(qMin(formerShownRow, count - 1)));
}

// ---- columns

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    {
        const QScopedValueRollback guard(stretching_, true);
        model_->setColumns(columns);
        QList<bool> lists;
        for (const GridColumn &c : columns)
            lists << c.filterList;
        header_->setEditors(lists);
        applyVisibility();
        applySort();
    }
    stretchColumns();
    updateGeometries();
}

int DataGrid::columnCount() const
{
    return int(model_->columns().size());
}

GridColumn &DataGrid::column(int logical)
{
    return model_->column(logical);
}

const GridColumn &DataGrid::column(int logical) const
{
    return model_->column(logical);
}

int DataGrid::columnIndexOfField(const QString &field) const
{
    return model_->findColumn(field);
}

int DataGrid::columnIndexOfTitle(const QString &title) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (column(c).title == title)
            return c;
    return -1;
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    const int c = columnIndexOfField(field);
    if (c < 0)
        return;
    column(c).visible = visible;
    updateColumns();
}

void DataGrid::updateColumns()
{
    applyVisibility();
    emit rows_->headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
    stretchColumns();
    updateGeometries();
    viewport()->update();
    footer_->update();
}

void DataGrid::applyVisibility()
{
    const QScopedValueRollback guard(stretching_, true);
    for (int c = 0; c < columnCount(); ++c)
        setColumnHidden(c, !column(c).visible);
    header_->updateEditors();
}

QList<int> DataGrid::visibleColumns() const
{
    QList<int> result;
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (logical >= 0 && !header_->isSectionHidden(logical))
            result << logical;
    }
    return result;
}

int DataGrid::firstVisibleColumn() const
{
    const QList<int> visible = visibleColumns();
    return visible.isEmpty() ? -1 : visible.first();
}

void DataGrid::setStretchColumns(bool stretch)
{
    stretchAll_ = stretch;
    stretchColumns();
}

// Every visible stretching column takes its designed share of the width the
// fixed ones leave; without stretching each column keeps its width.
void DataGrid::stretchColumns()
{
    if (stretching_)
        return;
    const QScopedValueRollback guard(stretching_, true);
    stretchOnRelease_ = false;
    const QList<int> visible = visibleColumns();
    int available = viewport()->width();
    if (visible.isEmpty() || available <= 0)
        return;
    QList<int> stretching;
    for (int logical : visible) {
        const GridColumn &c = column(logical);
        if (stretchAll_ && c.stretch) {
            stretching << logical;
        } else {
            header_->resizeSection(logical, qMax(c.designedWidth(), qMax(c.minWidth, header_->minimumSectionSize())));
            available -= header_->sectionSize(logical);
        }
    }
    double total = 0;
    for (int logical : stretching)
        total += column(logical).designedWidth();
    int left = qMax(available, 0);
    const int share = left;
    for (int i = 0; i < stretching.size(); ++i) {
        const GridColumn &c = column(stretching[i]);
        const int least = qMax(c.minWidth, header_->minimumSectionSize());
        int size = i + 1 == stretching.size() ? left : int(c.designedWidth() * share / total);
        size = qMax(size, least);
        header_->resizeSection(stretching[i], size);
        left -= size;
    }
    header_->updateEditors();
    footer_->update();
}

// A column the user resized keeps its new share: its designed width becomes
// the new size in the units the other designed widths are in.
void DataGrid::columnResized(int logical, int oldSize, int newSize)
{
    if (stretching_ || logical < 0 || logical >= columnCount() || newSize <= 0)
        return;
    double designed = 0;
    int pixels = 0;
    for (int c : visibleColumns()) {
        designed += column(c).designedWidth();
        pixels += c == logical ? oldSize : header_->sectionSize(c);
    }
    if (pixels <= 0)
        return;
    column(logical).width = qMax(1, qRound(newSize * designed / pixels));
    // While the mouse drags the edge the column follows it; share out the
    // width once the button is released.
    if (QApplication::mouseButtons() != Qt::NoButton)
        stretchOnRelease_ = true;
    else
        stretchColumns();
}

void DataGrid::fitColumnsToContents()
{
    const QFontMetrics titleMetrics(header_->font());
    for (int c = 0; c < columnCount(); ++c) {
        GridColumn &col = column(c);
        QFont f = font();
        f.setBold(col.bold);
        const QFontMetrics metrics(f);
        // Room for the sort marker and the cell margins.
        int width = titleMetrics.horizontalAdvance(col.title) + 24;
        width = qMax(width, widestText(model_->columnTexts(c), metrics) + 10);
        if (col.maxWidth > 0)
            width = qMin(width, col.maxWidth);
        col.width = qMax(width, col.minWidth);
    }
    stretchColumns();
}

// ---- filtering, sorting, footer

int DataGrid::shownRowCount() const
{
    return rows_->rowCount();
}

int DataGrid::datasetRow(int shownRow) const
{
    return rows_->sourceRow(shownRow);
}

std::vector<int> DataGrid::shownDatasetRows() const
{
    std::vector<int> rows(static_cast<size_t>(shownRowCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = datasetRow(int(i));
    return rows;
}

void DataGrid::setFilterText(const QString &field, const QString &text)
{
    const int c = columnIndexOfField(field);
    if (c < 0)
        return;
    header_->setEditorText(c, text);
    rows_->setFilter(c, text, false);
}

QString DataGrid::filterText(const QString &field) const
{
    const int c = columnIndexOfField(field);
    return c < 0 ? QString() : rows_->filterText(c);
}

QWidget *DataGrid::filterEditor(const QString &field) const
{
    return header_->editor(columnIndexOfField(field));
}

void DataGrid::clearFilters()
{
    for (int c = 0; c < columnCount(); ++c) {
        header_->setEditorText(c, QString());
        rows_->setFilter(c, QString(), false);
    }
}

void DataGrid::titleClicked(int logical, bool addKey)
{
    if (logical < 0 || logical >= columnCount() || !column(logical).sortable)
        return;
    std::vector<GridProxy::SortKey> keys = rows_->sortKeys();
    auto it = std::find_if(keys.begin(), keys.end(), [logical](const auto &k) { return k.column == logical; });
    const auto flip = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
    if (addKey) {
        if (it != keys.end())
            it->order = flip(it->order);
        else
            keys.push_back({logical, Qt::AscendingOrder});
    } else if (keys.size() == 1 && it != keys.end()) {
        it->order = flip(it->order);
    } else {
        keys = {{logical, Qt::AscendingOrder}};
    }
    rows_->setSortKeys(keys);
    applySort();
}

void DataGrid::applySort()
{
    std::vector<FilterHeader::Marker> markers;
    for (const auto &k : rows_->sortKeys())
        markers.push_back({k.column, k.order});
    header_->setSortMarkers(markers);
}

void DataGrid::sortByField(const QString &field, Qt::SortOrder order, bool addKey)
{
    const int c = columnIndexOfField(field);
    if (c < 0)
        return;
    std::vector<GridProxy::SortKey> keys = addKey ? rows_->sortKeys() : std::vector<GridProxy::SortKey>{};
    std::erase_if(keys, [c](const auto &k) { return k.column == c; });
    keys.push_back({c, order});
    rows_->setSortKeys(keys);
    applySort();
}

void DataGrid::clearSort()
{
    rows_->setSortKeys({});
    applySort();
}

void DataGrid::setFooterColor(const QColor &color)
{
    footer_->setColor(color);
}

QColor DataGrid::footerColor() const
{
    return footer_->color();
}

QString DataGrid::footerText(const QString &field) const
{
    return footer_->cellText(columnIndexOfField(field));
}

bool DataGrid::footerWanted() const
{
    for (const GridColumn &c : model_->columns())
        if (c.footer != FooterKind::None)
            return true;
    return false;
}

// ---- find

void DataGrid::showFindDialog()
{
    if (!findDialog_) {
        findDialog_ = new FindDialog(this);
        connect(findDialog_, &FindDialog::findNext, this,
                [this](const QString &text, bool caseSensitive) { runGuarded([&] { findNext(text, caseSensitive); }); });
    }
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
    findDialog_->textEdit()->setFocus();
    findDialog_->textEdit()->selectAll();
}

bool DataGrid::findNext(const QString &text, bool caseSensitive)
{
    const int n = rows_->rowCount();
    const QList<int> columns = visibleColumns();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int start = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    for (int i = 0; !text.isEmpty() && i < n; ++i) {
        const int shown = (start + i) % n;
        const int row = rows_->sourceRow(shown);
        for (int c : columns) {
            if (!model_->displayText(row, c).contains(text, cs))
                continue;
            const QModelIndex index = rows_->index(shown, c);
            setCurrentIndex(index);
            scrollTo(index);
            return currentIndex().row() == shown;
        }
    }
    showMessage({QMessageBox::Information, applicationTitle(), QStringLiteral("Текст не найден"), QMessageBox::Ok,
                 QMessageBox::Ok});
    return false;
}

// ---- events

void DataGrid::deleteRecord()
{
    data::Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || ds->isEmpty() || currentRowHidden())
        return;
    const auto answer = showMessage({QMessageBox::Question, applicationTitle(), QStringLiteral("Delete record?"),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok});
    if (answer == QMessageBox::Ok)
        runGuarded([ds] { ds->remove(); });
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers().testFlag(Qt::ControlModifier)) {
        event->accept();
        if (keyboardDelete_)
            deleteRecord();
        return;
    }
    if (event->key() == Qt::Key_Insert) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        event->accept();
        showFindDialog();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The dataset moves first, so a refused move leaves the click without effect.
void DataGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !moveDatasetTo(index)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit rowDoubleClicked();
}

void DataGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (popupMenu_) {
        event->accept();
        popupMenu_->popup(event->globalPos());
    } else {
        QTableView::contextMenuEvent(event);
    }
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    stretchColumns();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0 && footer_) {
        header_->updateEditors();
        footer_->update();
    }
}

// The base class lays out the headers; the footer takes a strip under the rows.
void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!footer_)
        return; // still being built
    const int height = footerWanted() ? footer_->sizeHint().height() : 0;
    const QMargins m = viewportMargins();
    if (m.bottom() != height)
        setViewportMargins(m.left(), m.top(), m.right(), height);
    footer_->setVisible(height > 0);
    if (height > 0) {
        const QRect area = viewport()->geometry();
        const int left = contentsRect().left();
        footer_->setGeometry(left, area.bottom() + 1, area.right() + 1 - left, height);
        footer_->setContentOffset(area.left() - left);
        footer_->raise();
    }
}

bool DataGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = cellToolTip(index);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTableView::viewportEvent(event);
}

QString DataGrid::cellToolTip(const QModelIndex &index) const
{
    if (!index.isValid() || !column(index.column()).tooltip)
        return {};
    const QString text = index.data().toString();
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : this->font());
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    return metrics.horizontalAdvance(text) + margins > visualRect(index).width() ? text : QString();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header_->viewport() && event->type() == QEvent::MouseButtonRelease && stretchOnRelease_)
        QMetaObject::invokeMethod(this, &DataGrid::stretchColumns, Qt::QueuedConnection);
    return QTableView::eventFilter(watched, event);
}

void DataGrid::updateCellLook()
{
    model_->setCellLook(font(), palette().color(QPalette::Base), palette().color(QPalette::Text));
}

void DataGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateCellLook();
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        viewport()->update();
    }
}

} // namespace ui
