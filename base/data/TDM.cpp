/*
 * Creates the program's datasets on one named connection and wires them together: editable tables
 * of types, tests and test points, read lists of runs, positions, results and look-ups, the query
 * builder's list, and two memory tables. Long lists get read connections of their own, named from
 * the program's connection and the list. DataModuleCreate opens those connections and the
 * datasets, and DataModuleDestroy closes them. Reconnect posts pending edits, notes every
 * position, closes everything, reopens the connections and restores the positions. Dataset errors
 * are shown through Prompts only once creation has finished.
 */
#include "base/data/TDM.h"

#include "base/data/Caption.h"
#include "base/data/EditDataSet.h"
#include "base/data/MemoryTable.h"
#include "base/data/ReadDataSet.h"
#include "common/Database.h"
#include "common/Prompts.h"

#include <QSqlError>
#include <QSqlQuery>

namespace base {

namespace {

// One row per run with its type and test. The columns carry their own names, so that the
// list can be sorted by any of them without a table prefix.
const QString MeasureSelect = QStringLiteral(
    "SELECT TMeasure.PIndex AS PIndex, TMeasure.PDate AS PDate, TMeasure.PPointerTip AS PPointerTip, "
    "TMeasure.PPointerTest AS PPointerTest, TTip.PTip AS PTip, TTip.PIdentificator AS PIdentificator, "
    "TTest.PNameTable AS PNameTable FROM TTip, TTest, TMeasure");
// Used as the list's condition, so statement() brackets it and adds the master or sort after it.
const QString MeasureJoin =
    QStringLiteral("(TMeasure.PPointerTip = TTip.PIndex) AND (TMeasure.PPointerTest = TTest.PIndex)");
// The types that archived runs refer to, each once: one indexed look-up per type instead
// of a pass over the whole archive.
const QString TipDisSelect = QStringLiteral("SELECT PIndex, PTip, PIdentificator FROM TTip");
const QString TipDisWhere =
    QStringLiteral("EXISTS (SELECT 1 FROM TMeasure WHERE TMeasure.PPointerTip = TTip.PIndex)");

} // namespace

TDM::TDM(QString connectionName, Prompts &prompts, QObject *parent)
    : QObject(parent), m_connection(std::move(connectionName)), m_prompts(prompts)
{
    setObjectName(QStringLiteral("DM"));
    const QSqlDatabase db = database();
    ADOTip = new EditDataSet(QStringLiteral("ADOTip"), QStringLiteral("TTip"), db, this);
    ADOTest = new EditDataSet(QStringLiteral("ADOTest"), QStringLiteral("TTest"), db, this);
    ADOTestPoint = new EditDataSet(QStringLiteral("ADOTestPoint"), QStringLiteral("TTestPoint"), db, this);
    // The test points follow the current test, through their PSecIndex.
    ADOTestPoint->setMaster(ADOTest, QStringLiteral("PSecIndex"));
    ADOTestPoint->setSort(QStringLiteral("PSecIndex,PNumPoint1"));

    ADOMeasure = new ReadDataSet(QStringLiteral("ADOMeasure"), db, this);
    ADOMeasure->setQuery(MeasureSelect, MeasureJoin);
    ADOMeasure->setKeyField(QStringLiteral("PIndex"));
    // The lists are closed here, so each sort is only stored for the first open.
    ADOMeasure->setSort(QStringLiteral("PIndex"));
    ADOMeasure->setUniqueTable(QStringLiteral("TMeasure"));
    ADOMeasure->setDateTimeField(QStringLiteral("PDate"));

    ADOPosition = new ReadDataSet(QStringLiteral("ADOPosition"), db, this);
    ADOPosition->setQuery(QStringLiteral("SELECT * FROM TPositionCH"));
    ADOPosition->setKeyField(QStringLiteral("PIndex"));
    ADOPosition->setSort(QStringLiteral("PIndex"));
    ADOPosition->setUniqueTable(QStringLiteral("TPositionCH"));
    // Runs lead to positions, which lead to results. Moving to a run reads its positions, and the
    // newly current position then reads its results.
    ADOPosition->setMaster(ADOMeasure, QStringLiteral("PSecIndex"));

    ADOResult = new ReadDataSet(QStringLiteral("ADOResult"), db, this);
    ADOResult->setQuery(QStringLiteral("SELECT * FROM TResult"));
    ADOResult->setKeyField(QStringLiteral("PIndex"));
    ADOResult->setSort(QStringLiteral("PSecIndex,PPointNumber"));
    ADOResult->setUniqueTable(QStringLiteral("TResult"));
    ADOResult->setMaster(ADOPosition, QStringLiteral("PSecIndex"));

    ADOPositionDis = new ReadDataSet(QStringLiteral("ADOPositionDis"), db, this);
    // There is no key field or unique table, so nothing is added to its order and its rows cannot
    // be deleted.
    ADOPositionDis->setQuery(QStringLiteral("SELECT DISTINCT PNumber FROM TPositionCH"));
    ADOPositionDis->setSort(QStringLiteral("PNumber"));

    ADOTipDis = new ReadDataSet(QStringLiteral("ADOTipDis"), db, this);
    ADOTipDis->setQuery(TipDisSelect, TipDisWhere);
    ADOTipDis->setKeyField(QStringLiteral("PIndex"));
    ADOTipDis->setSort(QStringLiteral("PIndex"));

    // No query is set here; the list stays closed until one is given.
    ADOSQL = new ReadDataSet(QStringLiteral("ADOSQL"), db, this);
    ADOSQL->setDateTimeField(QStringLiteral("PDate"));

    RxMD = new MemoryTable(QStringLiteral("RxMD"), this);
    RxCopy = new MemoryTable(QStringLiteral("RxCopy"), this);
    RxCopy->setFields({QStringLiteral("PPersentU"), QStringLiteral("PPersentI"), QStringLiteral("PKM"),
                       QStringLiteral("PLC"), QStringLiteral("PTimeM"), QStringLiteral("PTimeS"),
                       QStringLiteral("PMeasureMax"), QStringLiteral("PMeasureMin"), QStringLiteral("PCountMeasure"),
                       QStringLiteral("PInverseTok")});

    for (ReadDataSet *list : longLists())
        list->setReadConnection(m_connection + QLatin1Char('-') + list->objectName());
    // m_created is false during DataModuleCreate, so a failure while opening is returned from
    // there instead of being shown here too.
    for (DataSet *ds : dataSets())
        connect(ds, &DataSet::databaseError, this, [this](const QString &message) {
            // While the datasets open at start, the start-up reports the failure once.
            if (m_created)
                showError(message);
        });
}

TDM::~TDM() = default;

QSqlDatabase TDM::database() const
{
    // false: the connection is looked up, not opened.
    return QSqlDatabase::database(m_connection, false);
}

QList<DataSet *> TDM::dataSets() const
{
    // The order puts masters before their details. Reconnect closes in reverse order and opens in
    // this order.
    return {ADOTip, ADOTest, ADOTestPoint, ADOMeasure, ADOPosition, ADOResult,
            ADOPositionDis, ADOTipDis, ADOSQL, RxMD, RxCopy};
}

void TDM::showError(const QString &message)
{
    m_prompts.error(BaseTitle, message);
}

QString TDM::openReadConnections()
{
    for (ReadDataSet *list : longLists()) {
        // The connection is reused after Reconnect and cloned from the program's connection the
        // first time.
        QSqlDatabase reader = QSqlDatabase::contains(list->readConnection())
                                  ? QSqlDatabase::database(list->readConnection(), false)
                                  : QSqlDatabase::cloneDatabase(m_connection, list->readConnection());
        // The first failure stops the loop; connections opened before it stay open.
        if (!reader.open())
            return Database::engineMessage(reader.lastError());
        // It only ever reads; the list's deletes go through the program's connection.
        if (QString error = Database::setUpConnection(reader, true); !error.isEmpty())
            return error;
    }
    return {};
}

void TDM::closeReadConnections()
{
    for (ReadDataSet *list : longLists())
        if (QSqlDatabase::contains(list->readConnection()))
            QSqlDatabase::database(list->readConnection(), false).close();
}

QString TDM::DataModuleCreate()
{
    if (QString failure = openReadConnections(); !failure.isEmpty())
        return failure;
    // ADOSQL waits for the query builder's statement.
    for (DataSet *ds : dataSets())
        if (ds != ADOSQL && !ds->isOpen()) // a detail may have opened with its master
            if (QString failure = ds->open(); !failure.isEmpty())
                return failure;
    // From here on, dataset errors are shown to the user.
    m_created = true;
    return {};
}

void TDM::DataModuleDestroy()
{
    // Cleared first, so errors while closing are not shown.
    m_created = false;
    for (DataSet *ds : dataSets())
        ds->close();
    for (ReadDataSet *list : longLists())
        Database::close(list->readConnection());
}

bool TDM::postEdits()
{
    // A point before its test, as leaving the test would post it.
    for (EditDataSet *ds : {ADOTestPoint, ADOTest, ADOTip})
        if (!ds->post())
            return false;
    return true;
}

bool TDM::Reconnect()
{
    // If posting fails, nothing has been closed and the module stays as it was.
    if (!postEdits())
        return false;
    struct Position
    {
        bool open;
        QVariant key;
        int row;
    };
    // positions is filled in the same order as all, so the two are matched by index below.
    const QList<DataSet *> all = dataSets();
    QList<Position> positions;
    // Every dataset the module opened comes back, also one an earlier failure left closed;
    // the query result only when a query shows.
    for (DataSet *ds : all)
        positions.append({ds != ADOSQL || ds->isOpen(),
                          ds->keyField().isEmpty() ? QVariant() : ds->currentValue(ds->keyField()), ds->currentRow()});
    // Details first, so that no dataset reads from a connection about to close.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it != RxMD && *it != RxCopy)
            (*it)->close();

    // The read connections are cloned from the program's one, so they are closed before it reopens
    // and opened again after.
    closeReadConnections();
    // A message means the reopen failed; everything stays closed.
    if (const std::optional<QString> failure = Database::reopen(m_connection)) {
        showError(*failure);
        return false;
    }
    if (const QString failure = openReadConnections(); !failure.isEmpty()) {
        showError(failure);
        return false;
    }
    // Masters first: a reopened master opens its details, which then find their own row.
    for (int i = 0; i < all.size(); ++i) {
        DataSet *ds = all[i];
        // The memory tables were never closed, so their rows are kept as they are.
        if (!positions[i].open || ds == RxMD || ds == RxCopy)
            continue;
        // A detail may already be open, because its reopened master opened it.
        if (!ds->isOpen())
            if (const QString failure = ds->open(); !failure.isEmpty()) {
                showError(failure);
                return false;
            }
        ds->restorePosition(positions[i].key, positions[i].row);
    }
    return true;
}

std::optional<bool> TDM::isUsedInArchive(const char *pointer, const QVariant &key, QString *failure)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // The column name goes into the text; the key is bound. LIMIT 1 stops at the first run found.
    q.prepare(QStringLiteral("SELECT 1 FROM TMeasure WHERE %1 = ? LIMIT 1").arg(QLatin1String(pointer)));
    q.addBindValue(key);
    if (!q.exec()) {
        *failure = Database::engineMessage(q.lastError());
        return std::nullopt;
    }
    // Any row means some archived run refers to the key.
    return q.next();
}

std::optional<bool> TDM::isTipUsedInArchive(const QVariant &tipIndex, QString *failure)
{
    return isUsedInArchive("PPointerTip", tipIndex, failure);
}

std::optional<bool> TDM::isTestUsedInArchive(const QVariant &testIndex, QString *failure)
{
    return isUsedInArchive("PPointerTest", testIndex, failure);
}

} // namespace base
