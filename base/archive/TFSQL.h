// "Данные из архива": the result of the last query of "Выбор данных" in DBSQL, only the
// columns the user ticked shown, the verdict codes as words. The rows are read as the grid
// scrolls (ADOSQL reads on a connection of its own), so the first screen of a query over
// the whole archive shows at once. "Обновить данные" runs the same statement again with
// the same values; "Экспорт" copies what the statement selects.
#pragma once

#include "base/archive/QueryStatement.h"
#include "base/grid/ExpertChild.h"

#include <QHash>
#include <optional>

class QAbstractItemDelegate;

namespace base {

class DBGrid;
class TDM;

class TFSQL : public ExpertChild
{
    Q_OBJECT
public:
    TFSQL(ChildHost &frame, TDM &dm);

    /// Runs `statement` on ADOSQL and shows the columns of its fields. Empty string, or the
    /// engine's message when the database refused it: ADOSQL is closed then and the grid
    /// shows no rows until the next query that runs.
    QString showQuery(const query::QueryStatement &statement);
    /// The statement shown last (the one a refused query left, too).
    const std::optional<query::QueryStatement> &statement() const { return m_statement; }

    DBGrid *DBSQL; ///< ADOSQL, read-only

private:
    /// The coded columns of the result show their words; a new result has its own columns.
    void attachCodeColumns();

    TDM &m_dm;
    std::optional<query::QueryStatement> m_statement;
    QHash<QString, QAbstractItemDelegate *> m_codeColumns; ///< by field
};

} // namespace base
