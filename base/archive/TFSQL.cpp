/*
 * Shows the rows of a "Выбор данных" statement in one grid and offers them for export. showQuery
 * keeps the statement, reopens ADOSQL with its text and bound values, and lays out only the
 * columns the statement selects, in a fixed display order. Each open resets the model, and
 * attachCodeColumns then puts the code delegates on whatever indexes the coded fields have in this
 * result. The export source hands out the kept statement's parts only while the result is open.
 */
#include "base/archive/TFSQL.h"
#include "base/grid/ChildHost.h"

#include "base/archive/ArchiveCells.h"
#include "base/grid/DBGrid.h"
#include "base/grid/DBNavigator.h"
#include "base/export/ExportSource.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"

#include <QVBoxLayout>

namespace base {

namespace {

/// The result's columns in the order the grid shows them, whatever the order of the select list.
const QList<DBGrid::Column> &resultColumns()
{
    // One display order holds the 22 possible columns, whatever order the select list uses.
    static const QList<DBGrid::Column> columns{
        {QStringLiteral("PDate"), QStringLiteral("Дата")},
        {QStringLiteral("PTip"), QStringLiteral("Тип")},
        {QStringLiteral("PIdentificator"), QStringLiteral("Идентификатор")},
        {QStringLiteral("PNumber"), QStringLiteral("Номер")},
        {QStringLiteral("PPointNumber"), QStringLiteral("№ Точки")},
        {QStringLiteral("PPersentU"), QStringLiteral("% U")},
        {QStringLiteral("PPersentI"), QStringLiteral("% I")},
        {QStringLiteral("PInverseTok"), QStringLiteral("Инв. тока")},
        {QStringLiteral("PKM"), QStringLiteral("KM")},
        {QStringLiteral("PCountMeasure"), QStringLiteral("Кол. изм.")},
        {QStringLiteral("PMeasure"), QStringLiteral("Погрешность, %")},
        {QStringLiteral("PSKOMeasure"), QStringLiteral("СКО")},
        {QStringLiteral("PMeasureMax"), QStringLiteral("max %")},
        {QStringLiteral("PMeasureMin"), QStringLiteral("min %")},
        {QStringLiteral("PSensitivity"), QStringLiteral("Чувствительность")},
        {QStringLiteral("PSamochod"), QStringLiteral("Самоход")},
        {QStringLiteral("PCountDevice"), QStringLiteral("Счетное устр(тариф1)")},
        {QStringLiteral("PCountDevice1"), QStringLiteral("Счетное устр(тариф2)")},
        {QStringLiteral("PTotal"), QStringLiteral("Итог")},
        {QStringLiteral("PPositionStend"), QStringLiteral("Стенд")},
        {QStringLiteral("PPositionCh"), QStringLiteral("Позиция")},
        {QStringLiteral("PNameTable"), QStringLiteral("Тест")},
    };
    return columns;
}

} // namespace

TFSQL::TFSQL(ChildHost &frame, TDM &dm)
    : ExpertChild(frame, QStringLiteral("TFSQL"), QStringLiteral("Данные из архива"), 7, {true, false, false}), m_dm(dm)
{
    auto *body = new QWidget;
    setBody(body);
    DBSQL = addGrid(QStringLiteral("DBSQL"), m_dm.ADOSQL, body);
    DBSQL->setAccessibleName(windowTitle());
    // Titles are registered for every possible column, so any query's result has its captions.
    for (const DBGrid::Column &c : resultColumns())
        m_dm.ADOSQL->setTitle(c.field, c.title);

    using Codes = CodeColumn::Codes;
    for (const auto &[field, codes] : {std::pair{QStringLiteral("PSensitivity"), &CodeColumn::Seen},
                                       std::pair{QStringLiteral("PSamochod"), &CodeColumn::Seen},
                                       std::pair{QStringLiteral("PCountDevice"), &CodeColumn::Register},
                                       std::pair{QStringLiteral("PCountDevice1"), &CodeColumn::Register},
                                       std::pair<QString, const Codes *>{QStringLiteral("PTotal"), &CodeColumn::Total}})
        m_codeColumns.insert(field, CodeColumn::attach(*DBSQL, field, *codes));
    // A new query moves the fields to other indexes. Each reset of the model therefore places the
    // delegates again.
    connect(m_dm.ADOSQL->model(), &QAbstractItemModel::modelReset, this, &TFSQL::attachCodeColumns);

    // "Экспорт" copies what the last query selects, with its values, while it shows rows.
    setExportSource(*DBSQL, [this]() -> std::optional<ExportSource> {
        // With no query shown yet, or a result that did not open, there is nothing to export.
        if (!m_statement || !m_dm.ADOSQL->isOpen())
            return std::nullopt;
        return ExportSource{m_statement->selectPart, m_statement->rest, m_statement->values};
    });

    auto *navigator = new DBNavigator(body);
    for (QAction *a : {navigator->DataSetInsert1, navigator->DataSetDelete1, navigator->DataSetPost1, navigator->DataSetCancel1})
        a->setVisible(false);
    // With an empty toolbar, value(0) is null and the select action is simply appended.
    navigator->insertAction(navigator->actions().value(0), frame.selectAction()); // "Выбор данных из архива" on the left
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(DBSQL);
    setNavigator(navigator);
}

QString TFSQL::showQuery(const query::QueryStatement &statement)
{
    // The statement is kept even when opening fails. Export still refuses it then, because the
    // result is not open.
    m_statement = statement;
    QList<DBGrid::Column> shown;
    // Filtering the fixed list sets the order. Fields {"PTip", "PDate"} show as Дата, then Тип.
    // The match ignores case.
    for (const DBGrid::Column &c : resultColumns())
        if (statement.fields.contains(c.field, Qt::CaseInsensitive))
            shown << c;
    ReadDataSet &result = *m_dm.ADOSQL;
    result.close();
    result.setQuery(statement.text(), {}, statement.values);
    // The failure text is passed back to the caller to show.
    const QString failure = result.open();
    // Laid out once the coded columns have their words, so that each is as wide as they are.
    DBSQL->setColumns(shown);
    return failure;
}

void TFSQL::attachCodeColumns()
{
    // Every column a result can have: one of an earlier result may lie beyond this one's.
    for (int c = 0; c < query::FieldCount; ++c)
        DBSQL->setItemDelegateForColumn(c, nullptr);
    for (auto it = m_codeColumns.cbegin(); it != m_codeColumns.cend(); ++it)
        if (const int c = m_dm.ADOSQL->fieldIndex(it.key()); c >= 0)
            DBSQL->setItemDelegateForColumn(c, it.value());
}

} // namespace base
