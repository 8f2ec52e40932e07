// The database program's data module: the one owner of its connection's datasets. The
// editors work on the reference tables (types, tests and their points), the archive browser
// on the runs with their positions and results, the query builder on its lists and its
// result, the protocols on RxMD, the test editor's copy and paste on RxCopy.
#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class Prompts;

namespace base {

class DataSet;
class EditDataSet;
class MemoryTable;
class ReadDataSet;

class TDM : public QObject
{
    Q_OBJECT
public:
    /// Works on the connection `connectionName`, which the program has opened before;
    /// failures of the database layer in what the user does are shown through `prompts`.
    TDM(QString connectionName, Prompts &prompts, QObject *parent = nullptr);
    ~TDM() override;

    /// Opens the datasets in their order (ADOTip … ADOTipDis, then RxMD and RxCopy). Empty
    /// string, or the engine's message of the first that failed (the program ends then).
    QString DataModuleCreate();
    /// Closes the datasets in the same order; what is still pending is dropped.
    void DataModuleDestroy();

    /// Writes the pending edits of the editable datasets; false when one was refused (its
    /// editor said why) or failed (shown).
    bool postEdits();
    /// "Обновить данные": pending edits written, the connection closed and opened again,
    /// every dataset that was open opened again on the row it stood on (by key, where that
    /// row is still there), so that what the controller wrote meanwhile shows. False when it
    /// could not; the reason has been shown.
    bool Reconnect();

    /// An archived run refers to the meter type / the test with this PIndex (one indexed
    /// look-up). Nothing when the database cannot tell, with the engine's words in `failure`
    /// and nothing shown: the callers hold a write lock and tell it once that is given back.
    std::optional<bool> isTipUsedInArchive(const QVariant &tipIndex, QString *failure);
    std::optional<bool> isTestUsedInArchive(const QVariant &testIndex, QString *failure);

    QSqlDatabase database() const;
    /// Every dataset, in the order they are opened.
    QList<DataSet *> dataSets() const;

    // Datasets, named as the windows know them.
    EditDataSet *ADOTip;       ///< TTip
    EditDataSet *ADOTest;      ///< TTest
    EditDataSet *ADOTestPoint; ///< TTestPoint of the current test, by PSecIndex, PNumPoint1
    /// One row per archived run: PIndex, PDate, PPointerTip, PPointerTest, PTip,
    /// PIdentificator, PNameTable; deletes go to TMeasure.
    ReadDataSet *ADOMeasure;
    ReadDataSet *ADOPosition;    ///< TPositionCH of the current run
    ReadDataSet *ADOResult;      ///< TResult of the current position, by PSecIndex, PPointNumber
    ReadDataSet *ADOPositionDis; ///< the meter numbers of the archive (PNumber)
    ReadDataSet *ADOTipDis;      ///< the types used in the archive (PIndex, PTip, PIdentificator)
    ReadDataSet *ADOSQL;         ///< the query builder's result; opened by the builder
    MemoryTable *RxMD;           ///< rows of a protocol's table; fields set by its builder
    /// Copied test points: PPersentU, PPersentI, PKM, PLC, PTimeM, PTimeS, PMeasureMax,
    /// PMeasureMin, PCountMeasure, PInverseTok.
    MemoryTable *RxCopy;

private:
    std::optional<bool> isUsedInArchive(const char *pointer, const QVariant &key, QString *failure);
    void showError(const QString &message);
    /// The lists read in batches, each on a read-only connection of its own.
    QList<ReadDataSet *> longLists() const { return {ADOMeasure, ADOPositionDis, ADOSQL}; }
    QString openReadConnections();
    void closeReadConnections();

    QString m_connection;
    Prompts &m_prompts;
    bool m_created = false;
};

} // namespace base
