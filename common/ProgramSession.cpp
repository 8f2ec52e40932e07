#include "common/ProgramSession.h"

#include "common/Database.h"
#include "common/LogCategories.h"
#include "common/RegistryIni.h"
#include "common/ServerDatabase.h"

#include <QDir>
#include <QFileInfo>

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
    if (failure && !server.isSet() && !QFileInfo::exists(file))
        // Started from a menu or a folder that is no bench's working folder: say where the
        // file is looked for and how a working folder is made.
        *failure += QStringLiteral(". Программа открывает базу данных %1 в папке, из которой запущена. "
                                   "Рабочую папку установки с базой данных создает команда "
                                   "«tk710-db setup-bench ПАПКА».")
                        .arg(Database::FileName);
    const QString where = server.isSet() ? QStringLiteral("сервер ") + m_server : QStringLiteral("файл ") + file;
    if (failure)
        qCWarning(logArchive).noquote() << QStringLiteral("Архив не открыт (%1): %2").arg(where, *failure);
    else
        qCInfo(logArchive).noquote() << QStringLiteral("Архив: ") + where;
    return failure;
}
