#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QTimer;
class QToolButton;
class TDM;
namespace ui {
class DataGrid;
struct GridColumn;
struct CellParams;
}

// The whole-day range [first day 00:00:00.000, last day 23:59:59.999] of the month of `day`.
std::pair<QDateTime, QDateTime> monthRange(const QDate &day);

// The main window: the register and every command of the program. Each
// command applies the role rules; a command the role may not use does nothing.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString captionTemplate = QStringLiteral("Тарвеск [%s]");
    static inline const QString applicationTitle = QStringLiteral("Тарвеск сетевая");

    // `today` decides the register's first date range.
    explicit TfrmMain(const QDate &today = QDate::currentDate(), QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Binds the grid to the module's register; called once the module exists.
    void setDataModule(TDM *dm);
    TDM *dataModule() const { return DM; }

    // The folder of the executable, ending in the path separator.
    const QString &programFolder() const { return programFolder_; }
    void setProgramFolder(const QString &folder) { programFolder_ = folder; }

    const QDateTime &rangeStart() const { return rangeStart_; }
    const QDateTime &rangeEnd() const { return rangeEnd_; }
    void setRange(const QDateTime &start, const QDateTime &end);
    // Opens the register over a new range. A pending request is posted (or
    // dropped when untouched) first. A long read shows its progress in the
    // status bar and can be cancelled there or with Esc: the previous range
    // and rows stay, and data::LoadCancelled (silent) is raised. A failed
    // read leaves the new range and the register closed.
    void openRange(const QDateTime &start, const QDateTime &end);
    // The status bar's progress of a long read and its cancel button.
    QWidget *loadPanel() const { return loadPanel_; }
    QToolButton *loadCancelButton() const { return loadCancel_; }

    // Reads the register again in the background, keeping the current
    // request, filters, sort, columns and scroll position; F5 and every
    // autoRefreshIntervalMs while the register is browsing and no modal
    // window is up. Errors show only when the user asked.
    void refreshRegister(bool userAsked);
    static constexpr int autoRefreshIntervalMs = 60 * 1000;
    // 0 stops the automatic refresh.
    void setAutoRefreshInterval(int ms);
    QTimer *autoRefreshTimer() const { return autoRefresh_; }

    void setConnectionStatus(const QString &text);
    QLabel *statusPanel(int index) const { return panels_[index]; }

    // Handlers, named after the control and event they serve.
    void ToolButton8Click();
    void btnAddzClick();
    void N10Click();
    void N15Click();
    void btnEdZClick();
    void N12Click();
    void N16Click();
    void DBGridEh1DblClick();
    void btnDelZClick();
    void N11Click();
    void N17Click();
    void D1Click();
    void N2Click();
    void Y1Click();
    void N19Click();
    void N20Click();
    void N21Click();
    void btnDiaClick();
    void J1Click();
    void N29Click();
    void N30Click();
    void btnPrintClick();
    void N7Click();
    void N6Click();
    void N8Click();
    void N24Click();
    void N14Click();
    void G1Click();
    void ToolButton6Click();
    void N4Click();
    void actRefreshClick();
    void DBGridEh1GetCellParams(const ui::GridColumn &column, int datasetRow, ui::CellParams &params);

    // Request operations; each makes its own role test.
    void AddZayavka();
    void AddWork();
    void EditZayavka();
    void DeleteZayavka();
    void SetStats(const QString &priority);

    // Tool bar.
    QToolBar *ToolBar1 = nullptr;
    QAction *ToolButton8 = nullptr;
    QAction *btnAddz = nullptr;
    QAction *btnEdZ = nullptr;
    QAction *btnDelZ = nullptr;
    QAction *btnDia = nullptr;
    QAction *btnRep = nullptr;
    QAction *btnPrint = nullptr;
    QAction *ToolButton6 = nullptr;
    QMenu *ReportMenu = nullptr;
    QAction *J1 = nullptr;
    QAction *N29 = nullptr;
    QAction *N30 = nullptr;

    // Main menu.
    QMenu *N1 = nullptr;
    QAction *N24 = nullptr;
    QAction *N4 = nullptr;
    QMenu *menuSpr = nullptr;
    QAction *N6 = nullptr;
    QAction *N7 = nullptr;
    QMenu *menuZayv = nullptr;
    QAction *N10 = nullptr;
    QAction *N12 = nullptr;
    QAction *N11 = nullptr;
    QAction *actRefresh = nullptr; // also in the pop-up menu
    QMenu *N13 = nullptr;
    QAction *D1 = nullptr;
    QAction *N2 = nullptr;
    QAction *Y1 = nullptr;
    QMenu *menuAdmin = nullptr;
    QAction *N8 = nullptr;
    QAction *N14 = nullptr;
    QMenu *N3 = nullptr;
    QAction *G1 = nullptr;

    // Pop-up menu of the grid.
    QMenu *workMenu = nullptr;
    QAction *N15 = nullptr;
    QAction *N16 = nullptr;
    QAction *N17 = nullptr;
    QMenu *N18 = nullptr;
    QAction *N19 = nullptr;
    QAction *N20 = nullptr;
    QAction *N21 = nullptr;

    ui::DataGrid *DBGridEh1 = nullptr;

protected:
    // The close box and "Выход": a changed row still pending is written,
    // dropped or kept for more editing first, as the user answers.
    void closeEvent(QCloseEvent *event) override;

private:
    bool settlePendingRows();
    void FormCreate(const QDate &today);
    void buildToolBar();
    void shapeToolButtons();
    void buildMainMenu();
    void buildPopupMenu();
    void buildGrid();
    void buildStatusBar();
    void rightJustifyDonateMenu();
    void showCostColumnByRole();
    void registerLoading(qint64 rows);
    void registerLoaded();
    void registerRefreshed(bool replaced, const QString &error);

    void commandAdd();
    void commandEdit();
    void commandDelete();
    void commandPriority(QAction *item);
    void commandReport(int which);

    TDM *DM = nullptr;
    QString programFolder_;
    QDateTime rangeStart_;
    QDateTime rangeEnd_;
    QLabel *panels_[3] = {};
    // A long read of the register.
    QWidget *loadPanel_ = nullptr;
    QLabel *loadLabel_ = nullptr;
    QToolButton *loadCancel_ = nullptr;
    QElapsedTimer loadClock_;
    std::unique_ptr<QObject> inputBlock_;
    QTimer *autoRefresh_ = nullptr;
    bool refreshAsked_ = false;
};
