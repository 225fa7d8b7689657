#pragma once

#include <QDateTime>
#include <QMainWindow>

class QAction;
class QLabel;
class TDM;

// The whole-day range [first day 00:00:00.000, last day 23:59:59.999] of the month of `day`.
std::pair<QDateTime, QDateTime> monthRange(const QDate &day);

// The main window: the register and every command of the program.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString captionTemplate = QStringLiteral("Тарвеск [%s]");
    static inline const QString applicationTitle = QStringLiteral("Тарвеск сетевая");

    // `today` decides the register's first date range.
    explicit TfrmMain(const QDate &today = QDate::currentDate(), QWidget *parent = nullptr);
    ~TfrmMain() override;

    void setDataModule(TDM *dm) { DM = dm; }

    // The folder of the executable, ending in the path separator.
    const QString &programFolder() const { return programFolder_; }
    void setProgramFolder(const QString &folder) { programFolder_ = folder; }

    const QDateTime &rangeStart() const { return rangeStart_; }
    const QDateTime &rangeEnd() const { return rangeEnd_; }

    void setConnectionStatus(const QString &text);
    QLabel *statusPanel(int index) const { return panels_[index]; }

    // Commands.
    void ToolButton8Click(); // Connect
    void ToolButton6Click(); // Exit

    QAction *ToolButton8 = nullptr;
    QAction *btnAddz = nullptr;
    QAction *btnEdZ = nullptr;
    QAction *btnDelZ = nullptr;
    QAction *btnDia = nullptr;
    QAction *btnRep = nullptr;
    QAction *btnPrint = nullptr;
    QAction *ToolButton6 = nullptr;

private:
    void FormCreate(const QDate &today);
    void buildToolBar();
    void buildStatusBar();

    TDM *DM = nullptr;
    QString programFolder_;
    QDateTime rangeStart_;
    QDateTime rangeEnd_;
    QLabel *panels_[3] = {};
};
