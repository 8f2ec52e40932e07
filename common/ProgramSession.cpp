#include "common/ProgramSession.h"

#include "common/Database.h"
#include "common/LogCategories.h"
#include "common/RegistryIni.h"
#include "common/ServerDatabase.h"

#include <QDir>

ProgramSession::ProgramSession(const QString &guardName, QString connectionName)
    : m_guard(guardName), m_connection(std::move(connectionName))
{
}

ProgramSession::~ProgramSession()
{
    if (m_databaseOpen)
        Database::close(m_connection);
}

bool ProgramSession::enterSingleInstance(Prompts &prompts, const QString &caption)
{
    return ::enterSingleInstance(m_guard, prompts, caption);
}

std::optional<QString> ProgramSession::openDatabase(const RegistryIni &registry)
{
    const ServerAddress server = ServerAddress::load(registry);
    const QString file = QDir::current().filePath(Database::FileName);
    auto failure = server.isSet() ? ServerDatabase::open(server, m_connection) : Database::open(file, m_connection);
    m_server = server.isSet() ? server.displayText() : QString();
    m_databaseOpen = !failure;
    const QString where = server.isSet() ? QStringLiteral("сервер ") + m_server : QStringLiteral("файл ") + file;
    if (failure)
        qCWarning(logArchive).noquote() << QStringLiteral("Архив не открыт (%1): %2").arg(where, *failure);
    else
        qCInfo(logArchive).noquote() << QStringLiteral("Архив: ") + where;
    return failure;
}
