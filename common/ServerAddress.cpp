#include "common/ServerAddress.h"

#include "common/RegistryIni.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {
const QString &K() { return ServerAddress::Key; }
}

ServerAddress ServerAddress::load(const RegistryIni &r)
{
    ServerAddress a;
    a.host = r.readString(K(), QStringLiteral("Host"), QString());
    // A missing "Port" keeps the struct's default, 5432.
    a.port = r.readInteger(K(), QStringLiteral("Port"), a.port);
    a.database = r.readString(K(), QStringLiteral("Database"), QString());
    a.user = r.readString(K(), QStringLiteral("User"), QString());
    a.bench = r.readString(K(), QStringLiteral("Bench"), QString());
    return a;
}

bool ServerAddress::store(RegistryIni &r) const
{
    return r.writeStrings(K(), {{QStringLiteral("Host"), host},
                                {QStringLiteral("Port"), QString::number(port)},
                                {QStringLiteral("Database"), database},
                                {QStringLiteral("User"), user},
                                {QStringLiteral("Bench"), bench}});
}

std::optional<ServerAddress> ServerAddress::parse(const QString &text, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    // Fills `error` only when the caller passed one; every refusal returns nullopt.
    const auto refuse = [&](const QString &why) -> std::optional<ServerAddress> {
        if (error)
            *error = QStringLiteral("Адрес сервера «%1» не понят: %2. Ожидается postgresql://пользователь@сервер:порт/база")
                         .arg(text, why);
        return std::nullopt;
    };
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return refuse(QStringLiteral("нет схемы postgresql://"));
    ServerAddress a;
    // The path "/tk710" gives "tk710"; an empty path or a deeper one such as "/a/b" is refused.
    a.database = url.path().mid(1);
    if (a.database.isEmpty() || a.database.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("не указана база данных"));
    if (!url.password().isEmpty())
        return refuse(QStringLiteral("пароль не указывается в адресе (он берется из ~/.pgpass)"));
    a.user = url.userName();
    a.host = url.host();
    // 5432 stands in when the URL names no port.
    a.port = url.port(5432);
    const QUrlQuery query(url);
    // A "host" query item overrides the URL's host, which is how a socket folder is given.
    if (query.hasQueryItem(QStringLiteral("host")))
        a.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    a.bench = query.queryItemValue(QStringLiteral("bench"), QUrl::FullyDecoded);
    // An empty bench is allowed and means the database's own working tables.
    if (!a.bench.isEmpty() && !isBenchName(a.bench))
        return refuse(QStringLiteral("имя установки — латинские буквы, цифры и «_»"));
    return a;
}

QString ServerAddress::url() const
{
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    const bool socket = host.startsWith(QLatin1Char('/'));
    text += (socket || host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char(':') + QString::number(port) +
            QLatin1Char('/') + database;
    QStringList query;
    if (socket)
        query << QStringLiteral("host=") + host;
    if (!bench.isEmpty())
        query << QStringLiteral("bench=") + bench;
    if (!query.isEmpty())
        text += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return text;
}

QString ServerAddress::displayText() const
{
    return QStringLiteral("PostgreSQL %1%2:%3/%4")
               .arg(user.isEmpty() ? QString() : user + QLatin1Char('@'), host.isEmpty() ? QStringLiteral("localhost") : host)
               .arg(port)
               .arg(database) +
           (bench.isEmpty() ? QString() : QStringLiteral(", установка ") + bench);
}

bool ServerAddress::isBenchName(const QString &name)
{
    // Names longer than 50 characters are refused, and only ASCII letters, digits and '_' pass.
    if (name.isEmpty() || name.size() > 50)
        return false;
    for (const QChar c : name)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')))
            return false;
    return true;
}

QString ServerAddress::benchSchema() const
{
    // Lower-cased, so bench "B1" gives "bench_b1"; an empty or invalid name gives an empty schema.
    return isBenchName(bench) ? QStringLiteral("bench_") + bench.toLower() : QString();
}
