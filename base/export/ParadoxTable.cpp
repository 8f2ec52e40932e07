#include "base/export/ParadoxTable.h"

#include "base/export/DosText.h"
#include "base/export/ExportFiles.h"
#include "base/export/ExportRows.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace base::paradox {

namespace {

constexpr int MaxAlpha = 255;
constexpr int MaxFieldName = 25;
constexpr qint64 FileVersionOffset = 0x39;
constexpr qint64 EncryptionOffset = 0x25;
constexpr qint64 ParadoxEpoch = 1721425; ///< the Julian day before 1 January of year 1, its day 1
constexpr int BlockHeader = 6;           ///< the next and previous block and the data size
constexpr int MaxOldRecord = 4000;       ///< bytes of a row of a 3.x or 4.x table

/// The header's file version byte: 3.0, 4.x, 5.x, 7.x.
char versionByte(Version v)
{
    switch (v) {
    case Version::V3: return 0x03;
    case Version::V4: return 0x09;
    case Version::V5: return 0x0B;
    case Version::V7: return 0x0C;
    }
    return 0x0C;
}

/// pxlib's own number of the version, which decides the header's layout.
int headerVersion(Version v)
{
    switch (v) {
    case Version::V3: return 30;
    case Version::V4: return 40;
    case Version::V5: return 50;
    case Version::V7: return 70;
    }
    return 70;
}

struct Field
{
    char type;
    int length;
};

/// The header's block size in KB for 3.x and 4.x: the smallest that holds one row. Those
/// versions know 1 to 4 KB only, where pxlib declares 16 KB for rows of 140 bytes and more.
int oldBlockSize(int recordSize)
{
    int kb = 1;
    while (kb * 0x400 - BlockHeader < recordSize)
        ++kb;
    return kb;
}

QString fieldOf(const ExportColumn &c, Version version, Field *f)
{
    const bool modern = version == Version::V5 || version == Version::V7; // Long, Logical, Timestamp
    switch (c.kind) {
    case FieldKind::Text:
        if (c.width > MaxAlpha)
            return QStringLiteral("Значение поля %1 длиннее %2 знаков: таблица Paradox его не вместит").arg(c.name).arg(MaxAlpha);
        *f = {pxfAlpha, c.width};
        return {};
    case FieldKind::DateTime:
        *f = modern ? Field{pxfTimestamp, 8} : Field{pxfAlpha, c.width};
        return {};
    case FieldKind::Flag:
        *f = modern ? Field{pxfLogical, 1} : Field{pxfShort, 2};
        return {};
    case FieldKind::Integer:
        // The type's smallest value marks NULL in Paradox, so it is not a value.
        if (c.smallInteger && c.minimum > -32768 && c.maximum <= 32767)
            *f = {pxfShort, 2};
        else if (modern && c.minimum > std::numeric_limits<qint32>::min() && c.maximum <= std::numeric_limits<qint32>::max())
            *f = {pxfLong, 4};
        else
            *f = {pxfNumber, 8};
        return {};
    case FieldKind::Real:
        *f = {pxfNumber, 8};
        return {};
    }
    return {};
}

/// The first error pxlib reported while a table was written.
void collectError(pxdoc_t *, int type, const char *message, void *data)
{
    auto *error = static_cast<QString *>(data);
    if (type != PX_Warning && error->isEmpty())
        *error = QString::fromLocal8Bit(message);
}

/// The table file, written through a buffer that starts zeroed: pxlib leaves gaps in the
/// header that stdio fills from its buffer, and a fresh one would put whatever the memory
/// held before into the file.
struct Stream
{
    std::vector<char> buffer = std::vector<char>(4096, '\0'); ///< the size stdio takes for a disk file
    FILE *file = nullptr;

    explicit Stream(const QString &path)
    {
        file = std::fopen(QFile::encodeName(path).constData(), "w+b");
        if (file)
            std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    }
    /// False when the last bytes could not be written.
    bool close()
    {
        const bool written = std::fclose(file) == 0;
        file = nullptr;
        return written;
    }
    ~Stream()
    {
        if (file)
            std::fclose(file);
    }
};

/// Frees the document when it goes, on every way out (before its stream is closed).
struct Document
{
    pxdoc_t *doc = nullptr;
    ~Document()
    {
        if (doc)
            PX_delete(doc);
    }
};

/// Puts a value into its place in a record, or says why it cannot.
QString put(pxdoc_t *doc, char *at, const Field &f, const ExportColumn &c, const QVariant &v, bool *replaced)
{
    if (v.isNull())
        return {}; // NULL is all zero bytes, as the record already is
    switch (f.type) {
    case pxfAlpha: {
        const QString text = c.kind == FieldKind::DateTime ? storedDateTimeText(v.toDateTime()) : v.toString();
        QString unmapped;
        const std::optional<QByteArray> bytes = dos::encode(text, &unmapped, replaced);
        if (!bytes)
            return QStringLiteral("Знак \"%1\" поля %2 нельзя записать в кодовой странице %3").arg(unmapped, c.name).arg(dos::CodePage);
        // The field's width comes from the same rows read before; a value is never cut.
        if (bytes->size() > f.length)
            return QStringLiteral("Значение \"%1\" шире поля Paradox %2").arg(text, c.name);
        std::memcpy(at, bytes->constData(), bytes->size());
        return {};
    }
    case pxfShort:
        PX_put_data_short(doc, at, 2, static_cast<short>(c.kind == FieldKind::Flag ? v.toBool() : v.toLongLong()));
        return {};
    case pxfLong:
        PX_put_data_long(doc, at, 4, static_cast<int>(v.toLongLong()));
        return {};
    case pxfNumber:
        PX_put_data_double(doc, at, 8, v.toDouble());
        return {};
    case pxfLogical:
        PX_put_data_byte(doc, at, 1, v.toBool() ? 1 : 0);
        return {};
    case pxfTimestamp: {
        // Milliseconds since the start of 1 January of year 1.
        const QDateTime when = v.toDateTime();
        const double ms = double(when.date().toJulianDay() - ParadoxEpoch) * 86400000.0 + when.time().msecsSinceStartOfDay();
        PX_put_data_double(doc, at, 8, ms);
        return {};
    }
    }
    return {};
}

} // namespace

QString write(const ExportRows &rows, const QString &path, const QString &tableName, Version version, int *replaced)
{
    if (replaced)
        *replaced = 0;
    const QString shownPath = QDir::toNativeSeparators(path);
    const QList<ExportColumn> &columns = rows.columns();
    QList<Field> fields;
    QStringList sourceNames;
    for (const ExportColumn &c : columns) {
        Field f{};
        if (QString problem = fieldOf(c, version, &f); !problem.isEmpty())
            return problem;
        fields << f;
        sourceNames << c.name;
    }
    const QStringList names = fieldNames(sourceNames, MaxFieldName, false);
    const bool old = version == Version::V3 || version == Version::V4;
    int recordSize = 0;
    for (const Field &f : fields)
        recordSize += f.length;
    if (old && recordSize > MaxOldRecord)
        return QStringLiteral("Строка таблицы занимает %1 байт, а Paradox 3.x и 4.x вмещают не больше %2: "
                              "выберите Paradox 5.x или 7.x").arg(recordSize).arg(MaxOldRecord);

    TempSibling temp(path);
    if (temp.path().isEmpty())
        return QStringLiteral("Файл %1 не записан: %2").arg(shownPath, temp.errorString());
    QString error;
    qint64 expectedSize = 0;
    {
        Stream stream(temp.path());
        if (!stream.file)
            return QStringLiteral("Файл %1 не записан").arg(shownPath);
        Document table;
        table.doc = PX_new3(collectError, nullptr, nullptr, nullptr, &error);
        if (!table.doc)
            return QStringLiteral("Файл %1 не записан").arg(shownPath);
        // The document frees the definitions, so they come from its own memory.
        auto *defs = static_cast<pxfield_t *>(table.doc->malloc(table.doc, sizeof(pxfield_t) * std::max<qsizetype>(fields.size(), 1), "fields"));
        for (int i = 0; i < fields.size(); ++i)
            defs[i] = {PX_strdup(table.doc, names[i].toLatin1().constData()), fields[i].type, fields[i].length, 0};
        if (PX_create_fp(table.doc, defs, int(fields.size()), stream.file, pxfFileTypNonIndexDB) < 0) {
            for (int i = 0; i < fields.size(); ++i)
                table.doc->free(table.doc, defs[i].px_fname);
            table.doc->free(table.doc, defs);
            return QStringLiteral("Файл %1 не записан: %2").arg(shownPath, error);
        }
        // The layout of the header follows the version from here on; its version byte is set
        // once the table is complete, as pxlib writes only the newest ones.
        table.doc->px_head->px_fileversion = headerVersion(version);
        if (old)
            table.doc->px_head->px_maxtablesize = oldBlockSize(recordSize);
        PX_set_value(table.doc, "codepage", dos::CodePage);
        PX_set_parameter(table.doc, "tablename", dos::encode(tableName).value_or(tableName.toLatin1()).constData());

        QByteArray record(table.doc->px_head->px_recordsize, '\0');
        int replacedValues = 0;
        const QString failure = rows.forEach([&](const QVariantList &row) -> QString {
            record.fill('\0');
            int offset = 0;
            for (int i = 0; i < fields.size(); ++i) {
                bool nearForms = false;
                if (QString problem = put(table.doc, record.data() + offset, fields[i], columns[i], row[i], &nearForms);
                    !problem.isEmpty())
                    return problem;
                replacedValues += nearForms;
                offset += fields[i].length;
            }
            if (PX_put_record(table.doc, record.data()) < 0 || !error.isEmpty())
                return QStringLiteral("Файл %1 не записан: %2").arg(shownPath, error);
            return {};
        });
        if (!failure.isEmpty())
            return failure;
        if (replaced)
            *replaced = replacedValues;
        PX_close(table.doc);
        const pxhead_t *head = table.doc->px_head;
        expectedSize = qint64(head->px_headersize) + qint64(head->px_fileblocks) * head->px_maxtablesize * 0x400;
        PX_delete(table.doc);
        table.doc = nullptr;
        if (!stream.close())
            return QStringLiteral("Файл %1 не записан").arg(shownPath);
    }
    if (!error.isEmpty())
        return QStringLiteral("Файл %1 не записан: %2").arg(shownPath, error);
    QFile file(temp.path());
    const char id = versionByte(version);
    if (file.size() < expectedSize || !file.open(QIODevice::ReadWrite) || !file.seek(FileVersionOffset) || file.write(&id, 1) != 1)
        return QStringLiteral("Файл %1 не записан").arg(shownPath);
    // pxlib marks the encryption word "see the data header", which a 3.x header lacks: there
    // it would read as a key. A plain table has none.
    if (version == Version::V3 && (!file.seek(EncryptionOffset) || file.write(QByteArray(4, '\0')) != 4))
        return QStringLiteral("Файл %1 не записан").arg(shownPath);
    if (!file.flush())
        return QStringLiteral("Файл %1 не записан").arg(shownPath);
    file.close();
    if (!temp.publish(&error, expectedSize))
        return error;
    return {};
}

} // namespace base::paradox
