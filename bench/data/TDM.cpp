/*
 * Opens the bench program's data sets on one named database connection and ties them together: two
 * type lists, the stand grid, the test list, the manual table, the test buffer and the archive
 * chain TMeasure, TPositionCH, TResult. The stand grid and the test buffer carry computed columns
 * read from the current rows of the stand type list and the test list, and they are refreshed when
 * those lists reset or move. DataModuleCreate opens the lists and the grid, and ApplyTypeFilter
 * narrows the stand type list to one rating. markPresentStands rewrites which stands the grid
 * shows, and Reconnect reopens the connection and restores what was open. Each method returns an
 * error text and stops at the first one that isn't empty.
 */
#include "bench/data/TDM.h"

#include "bench/link/TStend.h"
#include "common/Database.h"
#include "common/UTools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

namespace bench {

namespace {

// Both type lists start unfiltered with this query; ApplyTypeFilter later reopens the stand list
// with TypesOfRating.
const QString AllTypes = QStringLiteral("SELECT * FROM TTip ORDER BY PTip, PIndex");
// An empty rating reads as 0, on both sides of the comparison.
const QString TypesOfRating = QStringLiteral(
    "SELECT * FROM TTip WHERE (COALESCE(PUnom, 0) = ?) AND (COALESCE(PInom, 0) = ?) ORDER BY PTip, PIndex");
const QString AllTests = QStringLiteral("SELECT * FROM TTest ORDER BY PIndex");

// Shown in the minutes column of a step whose end is an amount of energy; see timeText.
const QString EnergyTitle = QStringLiteral("Энергия, кВт*ч");

// Step kinds of TTestBuf.PMode whose end can be an amount of energy.
constexpr int RegisterTariff1 = 3;
constexpr int RegisterTariff2 = 4;

} // namespace

// Every data set shares the one connection and is owned through the QObject parent. TPositionCH is
// tied to TMeasure and TResult to TPositionCH on PSecIndex, which openArchive relies on.
TDM::TDM(QString connectionName, QObject *parent) : QObject(parent), m_connection(std::move(connectionName))
{
    const QSqlDatabase db = database();
    ADOTipStend1 = new QueryDataSet(db, this);
    ADOTipF = new QueryDataSet(db, this);
    ADOTest1 = new QueryDataSet(db, this);
    ADOTableStend = new TableDataSet(QStringLiteral("TableStend"), db, this);
    ADOHand = new TableDataSet(QStringLiteral("THand"), db, this);
    ADOTestBuf = new TableDataSet(QStringLiteral("TTestBuf"), db, this);
    ADOMeasure = new TableDataSet(QStringLiteral("TMeasure"), db, this);
    ADOPositionCH = new TableDataSet(QStringLiteral("TPositionCH"), db, this);
    ADOResult = new TableDataSet(QStringLiteral("TResult"), db, this);

    ADOPositionCH->setMaster(ADOMeasure, QStringLiteral("PSecIndex"));
    ADOPositionCH->setOrder(QStringLiteral("PSecIndex"));
    ADOResult->setMaster(ADOPositionCH, QStringLiteral("PSecIndex"));
    ADOResult->setOrder(QStringLiteral("PSecIndex"));

    setUpStandGrid();
    setUpTestBuf();
}

QSqlDatabase TDM::database() const
{
    // Passing false tells Qt to look the connection up by name without opening it if it is closed.
    return QSqlDatabase::database(m_connection, false);
}

void TDM::setUpStandGrid()
{
    // Only stands flagged by markPresentStands are shown, in stand-number order, and the stand
    // number itself can't be edited.
    ADOTableStend->setCondition(QStringLiteral("PChecked = 1"));
    ADOTableStend->setOrder(QStringLiteral("PNumStend"));
    ADOTableStend->setUpdateOnly(true);
    ADOTableStend->setReadOnlyField(QStringLiteral("PNumStend"));

    // PNameTip shows the PTip of the stand's type. Writing it takes a type PIndex and stores it in
    // PPointTip; when that index isn't in ADOTipStend1, it returns false and stores nothing.
    ADOTableStend->addComputedColumn(
        QStringLiteral("PNameTip"), [this](int row) { return standLookup(row, "PTip"); },
        [this](int row, const QVariant &tipIndex) {
            // Only a type of the list the stands choose from can be fitted.
            return ADOTipStend1->find(QStringLiteral("PIndex"), tipIndex) >= 0 &&
                   ADOTableStend->setValue(row, QStringLiteral("PPointTip"), tipIndex);
        });
    ADOTableStend->addComputedColumn(QStringLiteral("PNameIdent"),
                                     [this](int row) { return standLookup(row, "PIdentificator"); });
    ADOTableStend->addComputedColumn(QStringLiteral("PReduct"),
                                     [this](int row) { return standLookup(row, "PReductRate"); });

    ADOTableStend->setTitle(QStringLiteral("PNumStend"), QStringLiteral("№ Стенда"));
    ADOTableStend->setTitle(QStringLiteral("PNameTip"), QStringLiteral("Тип счетчика"));
    ADOTableStend->setTitle(QStringLiteral("PNameIdent"), QStringLiteral("Идентификатор счетчика"));
    ADOTableStend->setTitle(QStringLiteral("PReduct"), QStringLiteral("Пост.сч."));
    // Position columns PCh1 to PCh<MaxPositions> are titled №1, №2 and so on.
    for (int i = 1; i <= MaxPositions; ++i)
        ADOTableStend->setTitle(QStringLiteral("PCh%1").arg(i), QStringLiteral("№%1").arg(i));

    // A new type list changes what every stand's lookups show.
    connect(ADOTipStend1, &QAbstractItemModel::modelReset, ADOTableStend, &TableDataSet::refreshComputed);
}

QVariant TDM::standLookup(int row, const char *field) const
{
    // Finds the stand type row whose PIndex equals the stand's PPointTip. A stand that points at a
    // type outside the current filter, or at none, gets an empty value rather than another type's
    // data.
    const int tip = ADOTipStend1->find(QStringLiteral("PIndex"), ADOTableStend->value(row, QStringLiteral("PPointTip")));
    return tip < 0 ? QVariant() : ADOTipStend1->value(tip, QString::fromLatin1(field));
}

void TDM::setUpTestBuf()
{
    ADOTestBuf->addComputedColumn(QStringLiteral("PU"), [this](int row) {
        // Step voltage from its percentage: Unom 220 and PPersentU 50 give 110. With an empty type
        // list Unom reads 0, so every PU is 0.
        return QVariant(nominal("PUnom") * ADOTestBuf->value(row, QStringLiteral("PPersentU")).toDouble() / 100.0);
    });
    ADOTestBuf->addComputedColumn(QStringLiteral("PI"), [this](int row) {
        // The same for current: Inom 5 and PPersentI 10 give 0.5.
        return QVariant(nominal("PInom") * ADOTestBuf->value(row, QStringLiteral("PPersentI")).toDouble() / 100.0);
    });
    ADOTestBuf->addComputedColumn(QStringLiteral("PAngle"), [this](int row) {
        // PKM and PLC go to UTools::AngleFromPowerFactor; when it gives no angle, the cell stays
        // empty.
        const auto angle = UTools::AngleFromPowerFactor(ADOTestBuf->value(row, QStringLiteral("PKM")).toDouble(),
                                                        ADOTestBuf->value(row, QStringLiteral("PLC")).toInt());
        return angle ? QVariant(*angle) : QVariant();
    });
    ADOTestBuf->addComputedColumn(QStringLiteral("PTimeMEnergy"), [this](int row) { return QVariant(timeText(row, true)); });
    ADOTestBuf->addComputedColumn(QStringLiteral("PTimeSEnergy"), [this](int row) { return QVariant(timeText(row, false)); });

    // The values follow the stands' type (nominal values) and the chosen test (energy).
    connect(ADOTipStend1, &QueryDataSet::currentRowChanged, ADOTestBuf, &TableDataSet::refreshComputed);
    connect(ADOTest1, &QueryDataSet::currentRowChanged, ADOTestBuf, &TableDataSet::refreshComputed);
}

// Unom or Inom of the stands' meter type; all types of the filtered list share them.
// 0 when the list is empty.
double TDM::nominal(const char *field) const
{
    return ADOTipStend1->currentValue(QString::fromLatin1(field)).toDouble();
}

QString TDM::timeText(int row, bool minutes) const
{
    // The step's PMode and the current test decide both cells. Mode 3 with PEnergyCB set shows the
    // energy title and PCountEnergy, and mode 4 with PEnergyCB1 set shows the title and
    // PCountEnergy1. Anything else, such as mode 4 with PEnergyCB1 false, shows the step's own
    // PTimeM and PTimeS.
    const int mode = ADOTestBuf->value(row, QStringLiteral("PMode")).toInt();
    const int test = ADOTest1->currentRow();
    const char *energy = nullptr;
    if (mode == RegisterTariff1 && ADOTest1->value(test, QStringLiteral("PEnergyCB")).toBool())
        energy = "PCountEnergy";
    else if (mode == RegisterTariff2 && ADOTest1->value(test, QStringLiteral("PEnergyCB1")).toBool())
        energy = "PCountEnergy1";
    if (energy)
        return minutes ? EnergyTitle : fieldText(ADOTest1->value(test, QString::fromLatin1(energy)));
    return fieldText(ADOTestBuf->value(row, minutes ? QStringLiteral("PTimeM") : QStringLiteral("PTimeS")));
}

QString TDM::DataModuleCreate()
{
    // The type lists open before the grid so its lookups find types. The first failure is returned
    // and the later sets stay closed. The test buffer and the archive are opened by openTestBuf
    // and openArchive, not here.
    if (QString e = ADOTipStend1->open(AllTypes); !e.isEmpty())
        return e;
    if (QString e = ADOTipF->open(AllTypes); !e.isEmpty())
        return e;
    if (QString e = ADOTableStend->open(); !e.isEmpty())
        return e;
    if (QString e = ADOTest1->open(AllTests); !e.isEmpty())
        return e;
    return ADOHand->open();
}

void TDM::DataModuleDestroy()
{
    // Closes every data set. Only the grid is posted first, and a failed post is logged rather
    // than returned, so closing goes on.
    ADOTipStend1->close();
    ADOTipF->close();
    // Leaving the stand grid posts the operator's last change, as moving off a row does.
    if (const QString e = ADOTableStend->post(); !e.isEmpty())
        qWarning("stand configuration not saved: %s", qPrintable(e));
    ADOTableStend->close();
    ADOTest1->close();
    // The archive details close before their master TMeasure.
    ADOResult->close();
    ADOPositionCH->close();
    ADOMeasure->close();
    ADOTestBuf->close();
    ADOHand->close();
}

QString TDM::ApplyTypeFilter(int tipFRow)
{
    QVariantList rating{QVariant(), QVariant()}; // NULL equals nothing: an empty list
    // A row outside ADOTipF keeps the NULL rating. A valid row becomes ADOTipF's current row and
    // binds its Unom and Inom, with an empty rating read as 0; for a row with 230 and 5, only
    // types rated 230 and 5 stay.
    if (tipFRow >= 0 && tipFRow < ADOTipF->rowCount()) {
        ADOTipF->setCurrentRow(tipFRow);
        rating = {ADOTipF->value(tipFRow, QStringLiteral("PUnom")).toDouble(),
                  ADOTipF->value(tipFRow, QStringLiteral("PInom")).toDouble()};
    }
    if (QString e = ADOTipStend1->open(TypesOfRating, rating); !e.isEmpty())
        return e;
    return ADOTableStend->refresh();
}

QString TDM::markPresentStands(const QList<int> &stands)
{
    // An unposted change of the grid is kept, not dropped by the reopen.
    if (QString e = ADOTableStend->post(); !e.isEmpty())
        return e;
    {
        QSqlDatabase db = database();
        // Clearing and setting the flags run in one write transaction, committed only after every
        // listed stand has been updated; any error returns before the commit.
        WriteTransaction transaction(db);
        if (!transaction.isActive())
            return transaction.error();
        QSqlQuery query(db);
        // All flags are cleared first, so stands not in the list end unchecked. A number with no
        // row matches nothing, and a duplicate sets the same flag again.
        if (!query.exec(QStringLiteral("UPDATE TableStend SET PChecked = 0")))
            return Database::engineMessage(query.lastError());
        if (!query.prepare(QStringLiteral("UPDATE TableStend SET PChecked = 1 WHERE PNumStend = ?")))
            return Database::engineMessage(query.lastError());
        for (const int stand : stands) {
            query.addBindValue(stand);
            if (!query.exec())
                return Database::engineMessage(query.lastError());
        }
        // The statement is finished before the commit so it no longer holds a result on the
        // connection.
        query.finish();
        if (!transaction.commit())
            return transaction.error();
    }
    // Reopening the grid applies its PChecked = 1 condition to the new flags.
    return ADOTableStend->open();
}

QString TDM::openTestBuf()
{
    return ADOTestBuf->open();
}

QString TDM::openArchive()
{
    // An archive that is already open counts as success and is not reopened.
    if (ADOMeasure->isOpen())
        return {};
    if (QString e = ADOMeasure->open(); !e.isEmpty())
        return e;
    // The positions and results opened with the run's current row.
    if (!ADOPositionCH->isOpen())
        return ADOPositionCH->errorText();
    return ADOResult->isOpen() ? QString() : ADOResult->errorText();
}

QString TDM::Reconnect()
{
    // Tables are listed with masters before details (TMeasure, then TPositionCH, then TResult),
    // and the reopening loop below depends on that order.
    const QList<TableDataSet *> tables{ADOTableStend, ADOHand, ADOTestBuf, ADOMeasure, ADOPositionCH, ADOResult};
    // Every pending edit is posted first. The first failure returns before anything is closed, so
    // no set is closed with unsaved edits.
    for (TableDataSet *t : tables)
        if (QString e = t->post(); !e.isEmpty())
            return e;
    const QList<QueryDataSet *> lists{ADOTipStend1, ADOTipF, ADOTest1};
    // Which sets were open is recorded so that only those are brought back.
    QList<bool> listOpen, tableOpen;
    for (QueryDataSet *l : lists)
        listOpen << l->isOpen();
    for (TableDataSet *t : tables)
        tableOpen << t->isOpen();
    for (QueryDataSet *l : lists)
        l->close();
    for (TableDataSet *t : tables)
        t->close();

    QSqlDatabase db = database();
    // The connection itself is closed and opened again only after every set has been closed.
    db.close();
    if (!db.open())
        return Database::engineMessage(db.lastError());
    // Cascading deletes of the archive are a setting of each connection.
    if (QString error = Database::setUpConnection(db); !error.isEmpty())
        return error;

    // Lists that were open come back through reopen; the first error stops the rest and leaves the
    // later sets closed.
    for (int i = 0; i < lists.size(); ++i)
        if (listOpen[i])
            if (QString e = lists[i]->reopen(); !e.isEmpty())
                return e;
    // Masters first: a reopened run list opens its positions and results by itself.
    for (int i = 0; i < tables.size(); ++i)
        if (tableOpen[i] && !tables[i]->isOpen())
            if (QString e = tables[i]->open(); !e.isEmpty())
                return e;
    return {};
}

void TDM::setCurrentTest(int row)
{
    // Moving the test list's row refreshes the test buffer's computed columns through the
    // connection made in setUpTestBuf.
    ADOTest1->setCurrentRow(row);
}

} // namespace bench
