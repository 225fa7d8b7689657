#pragma once

#include "datagridcolumn.h"
#include "datagridfinddialog.h"
#include "dataset.h"

#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>

namespace ui {

class DatasetModel;
class GridProxy;
class FilterHeader;
class GridFooter;

// The rows of a data source as a read-only table: columns declared by the
// caller, stretched to the grid's width, sortable and filterable on the rows
// already loaded, with a footer row. The grid and the dataset share one
// current row; the grid never edits, inserts or deletes on its own.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    using CellParamsCallback = std::function<void(const GridColumn &column, int datasetRow, CellParams &params)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSource(data::DataSource *source);
    data::DataSource *dataSource() const { return source_; }
    data::Dataset *dataset() const { return dataset_; }

    void setColumns(const QList<GridColumn> &columns);
    int columnCount() const;
    GridColumn &column(int logical);
    const GridColumn &column(int logical) const;
    // Logical indexes: they stay put when the user drags columns around.
    int columnIndexOfField(const QString &field) const;
    int columnIndexOfTitle(const QString &title) const;
    void setColumnVisible(const QString &field, bool visible);
    // Applies changes made through column(): titles, widths, visibility.
    void updateColumns();
    // Widest of the title and every loaded row's text, within the column's limits.
    void fitColumnsToContents();

    int shownRowCount() const;
    int datasetRow(int shownRow) const;
    // The dataset has a current row, but the filters hide it (they hide every
    // row): there is no current record to act on.
    bool currentRowHidden() const;
    // The dataset rows the grid shows, in its order (what a printout of it reads).
    std::vector<int> shownDatasetRows() const;
    void setFilterText(const QString &field, const QString &text);
    QString filterText(const QString &field) const;
    QWidget *filterEditor(const QString &field) const;
    void clearFilters();

    // Sorts as a click on the title does; addKey as with Ctrl held.
    void sortByField(const QString &field, Qt::SortOrder order = Qt::AscendingOrder, bool addKey = false);
    void clearSort();

    // Whether the columns are stretched to fill the grid's width (on by default).
    void setStretchColumns(bool stretch);
    bool stretchColumnsEnabled() const { return stretchAll_; }

    void setFooterColor(const QColor &color);
    QColor footerColor() const;
    QString footerText(const QString &field) const;

    // Ctrl+Delete asks and deletes the current record (off by default).
    void setKeyboardDelete(bool enabled) { keyboardDelete_ = enabled; }
    bool keyboardDelete() const { return keyboardDelete_; }
    void setPopupMenu(QMenu *menu) { popupMenu_ = menu; }
    QMenu *popupMenu() const { return popupMenu_; }

    void showFindDialog();
    FindDialog *findDialog() const { return findDialog_; }
    // Searches the shown rows after the current one, wrapping; moves there.
    bool findNext(const QString &text, bool caseSensitive = false);

    // The whole text of a clipped cell of a tooltip column; empty otherwise.
    QString cellToolTip(const QModelIndex &index) const;

    CellParamsCallback onGetCellParams;

signals:
    void rowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void selectDatasetRow();
    void keepCurrentRowShown();
    bool moveDatasetTo(const QModelIndex &current);
    void rowFilteredOut(int datasetRow, int formerShownRow);
    void rememberView();
    void restoreView();
    void applyVisibility();
    void stretchColumns();
    void columnResized(int logical, int oldSize, int newSize);
    void titleClicked(int logical, bool addKey);
    void applySort();
    void deleteRecord();
    void updateCellLook();
    bool footerWanted() const;
    int firstVisibleColumn() const;
    QList<int> visibleColumns() const; // logical indexes in visual order

    DatasetModel *model_ = nullptr;
    GridProxy *rows_ = nullptr;
    FilterHeader *header_ = nullptr;
    GridFooter *footer_ = nullptr;
    QPointer<data::DataSource> source_;
    QPointer<data::Dataset> dataset_;
    QPointer<FindDialog> findDialog_;
    QPointer<QMenu> popupMenu_;
    bool keyboardDelete_ = false;
    bool syncing_ = false;
    bool stretching_ = false;
    bool stretchAll_ = true;
    bool stretchOnRelease_ = false;
    // What the grid showed before its rows were replaced by a refresh.
    struct ShownView {
        QVariant topKey;
        int topRow = -1;
        int horizontal = 0;
    };
    std::optional<ShownView> replacedView_;
};

} // namespace ui
