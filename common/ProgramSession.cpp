#include "common/ProgramSession.h"

#include "common/Database.h"
#include "common/LogCategories.h"
#include "common/RegistryIni.h"
#include "common/ServerDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSplashScreen>

#include <memory>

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

namespace {

/// An archive this large takes seconds to check on a disk that has not read it since the PC
/// started; meanwhile the operator sees what the program is doing instead of nothing.
constexpr qint64 NoticeBytes = 64LL * 1024 * 1024;

std::unique_ptr<QSplashScreen> checkingNotice(const QString &file)
{
    if (QFileInfo(file).size() < NoticeBytes || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    QPixmap plate(460, 70);
    plate.fill(QApplication::palette().color(QPalette::Window));
    QPainter(&plate).drawRect(plate.rect().adjusted(0, 0, -1, -1));
    auto notice = std::make_unique<QSplashScreen>(plate);
    notice->setAccessibleName(QStringLiteral("Проверка базы данных"));
    notice->show();
    notice->showMessage(QStringLiteral("Проверка базы данных %1…").arg(QDir::toNativeSeparators(file)),
                        Qt::AlignCenter, QApplication::palette().color(QPalette::WindowText));
    return notice;
}

} // namespace

std::optional<QString> ProgramSession::openDatabase(const RegistryIni &registry)
{
    const ServerAddress server = ServerAddress::load(registry);
    const QString file = QDir::current().filePath(Database::FileName);
    std::optional<QString> failure;
    if (server.isSet()) {
        failure = ServerDatabase::open(server, m_connection);
        m_server = server.displayText();
    } else {
        const std::unique_ptr<QSplashScreen> notice = checkingNotice(file);
        failure = Database::open(file, m_connection);
        if (failure && !QFileInfo::exists(file))
            // Started from a menu or a folder that is no bench's working folder: say where the
            // file is looked for and how a working folder is made.
            *failure += QStringLiteral(". Программа открывает базу данных %1 в папке, из которой запущена. "
                                       "Рабочую папку установки с базой данных создает команда "
                                       "«tk710-db setup-bench ПАПКА».")
                            .arg(Database::FileName);
    }
    m_databaseOpen = !failure;
    const QString where = server.isSet() ? QStringLiteral("сервер ") + m_server : QStringLiteral("файл ") + file;
    if (failure)
        qCWarning(logArchive).noquote() << QStringLiteral("Архив не открыт (%1): %2").arg(where, *failure);
    else
        qCInfo(logArchive).noquote() << QStringLiteral("Архив: ") + where;
    return failure;
}
