#include "base/export/DbfTable.h"

#include "base/export/DosText.h"
#include "base/export/ExportFiles.h"
#include "base/export/ExportRows.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

namespace base::dbf {

namespace {

constexpr int MaxTextWidth = 254;   ///< characters of a C field
constexpr int MaxNumberWidth = 19;  ///< characters of an N field, sign and point included
constexpr int MaxDecimals = 15;

struct Field
{
    char type; ///< 'C', 'N', 'L'
    int width;
    int decimals;
};

/// A column as a dBASE field, or why it cannot be one.
QString fieldOf(const ExportColumn &c, Field *f)
{
    switch (c.kind) {
    case FieldKind::Text:
        if (c.width > MaxTextWidth)
            return QStringLiteral("Значение поля %1 длиннее %2 знаков: таблица dBASE его не вместит").arg(c.name).arg(MaxTextWidth);
        *f = {'C', c.width, 0};
        return {};
    case FieldKind::DateTime:
        *f = {'C', c.width, 0};
        return {};
    case FieldKind::Flag:
        *f = {'L', 1, 0};
        return {};
    case FieldKind::Integer:
        if (c.width > MaxNumberWidth)
            return QStringLiteral("Число поля %1 длиннее %2 знаков: таблица dBASE его не вместит").arg(c.name).arg(MaxNumberWidth);
        *f = {'N', c.width, 0};
        return {};
    case FieldKind::Real: {
        // Decimals give way to the whole part when both do not fit.
        const int whole = c.width - (c.decimals > 0 ? c.decimals + 1 : 0);
        if (whole > MaxNumberWidth)
            return QStringLiteral("Число поля %1 длиннее %2 знаков: таблица dBASE его не вместит").arg(c.name).arg(MaxNumberWidth);
        int decimals = std::min(c.decimals, MaxDecimals);
        if (whole + (decimals > 0 ? decimals + 1 : 0) > MaxNumberWidth)
            decimals = std::max(0, MaxNumberWidth - whole - 1);
        *f = {'N', whole + (decimals > 0 ? decimals + 1 : 0), decimals};
        return {};
    }
    }
    return {};
}

/// The bytes of a value in its field, or why it cannot be written. Numbers are written with
/// '.' whatever the locale, right-aligned as dBASE keeps them; NULL is blank ('?' for L).
QString bytesOf(const QVariant &v, const ExportColumn &c, const Field &f, QByteArray *out, bool *replaced)
{
    if (v.isNull()) {
        *out = f.type == 'L' ? QByteArray("?") : QByteArray();
        return {};
    }
    switch (c.kind) {
    case FieldKind::Text: {
        QString unmapped;
        const std::optional<QByteArray> bytes = dos::encode(v.toString(), &unmapped, replaced);
        if (!bytes)
            return QStringLiteral("Знак \"%1\" поля %2 нельзя записать в кодовой странице %3").arg(unmapped, c.name).arg(dos::CodePage);
        if (bytes->contains('\0'))
            return QStringLiteral("Текст поля %1 содержит нулевой знак: таблица dBASE его не вместит").arg(c.name);
        *out = *bytes;
        break;
    }
    case FieldKind::DateTime:
        *out = storedDateTimeText(v.toDateTime()).toLatin1();
        break;
    case FieldKind::Flag:
        *out = v.toBool() ? QByteArray("T") : QByteArray("F");
        break;
    case FieldKind::Integer:
        *out = QByteArray::number(v.toLongLong()).rightJustified(f.width, ' ');
        break;
    case FieldKind::Real:
        *out = QByteArray::number(v.toDouble(), 'f', f.decimals).rightJustified(f.width, ' ');
        break;
    }
    // The field's width comes from the same rows read before; a value is never cut.
    if (out->size() > f.width)
        return QStringLiteral("Значение \"%1\" шире поля dBASE %2").arg(v.toString(), c.name);
    return {};
}

/// Closes the table when it goes, on every way out.
struct Table
{
    DBFHandle handle = nullptr;
    ~Table()
    {
        if (handle)
            DBFClose(handle);
    }
};

} // namespace

QString write(const ExportRows &rows, const QString &path, Version, int *replaced)
{
    if (replaced)
        *replaced = 0;
    const QString shownPath = QDir::toNativeSeparators(path);
    QList<Field> fields;
    for (const ExportColumn &c : rows.columns()) {
        Field f{};
        if (QString problem = fieldOf(c, &f); !problem.isEmpty())
            return problem;
        fields << f;
    }
    QStringList sourceNames;
    for (const ExportColumn &c : rows.columns())
        sourceNames << c.name;
    const QStringList names = fieldNames(sourceNames, XBASE_FLDNAME_LEN_WRITE, true);

    TempSibling temp(path);
    if (temp.path().isEmpty())
        return QStringLiteral("Файл %1 не записан: %2").arg(shownPath, temp.errorString());
    qint64 expectedSize = 0;
    {
        Table table;
        // Language driver 101 in the header: Russian MS-DOS, code page 866, as dBASE numbers
        // it (a few readers swap 0x65 and 0x66, Nordic 865; the dBASE programs come first).
        // LibreOffice Calc reads neither this byte nor the .cpg: it takes the character set
        // chosen when the table is opened, code page 850 when none is. The version byte
        // is 0x03 for either level: a dBASE IV table without memo is marked as a dBASE III
        // one (0x04 would mark a level 7 table, whose header reads differently).
        table.handle = DBFCreateEx(QFile::encodeName(temp.path()).constData(), "LDID/101");
        if (!table.handle)
            return QStringLiteral("Файл %1 не записан").arg(shownPath);
        for (int i = 0; i < fields.size(); ++i)
            if (DBFAddNativeFieldType(table.handle, names[i].toLatin1().constData(), fields[i].type, fields[i].width,
                                      fields[i].decimals) < 0)
                return QStringLiteral("Поле %1 не добавлено в таблицу dBASE").arg(names[i]);
        const QDate today = QDate::currentDate();
        DBFSetLastModifiedDate(table.handle, today.year() - 1900, today.month(), today.day());

        int record = 0, replacedValues = 0;
        const QString failure = rows.forEach([&](const QVariantList &row) -> QString {
            for (int i = 0; i < fields.size(); ++i) {
                QByteArray bytes;
                bool nearForms = false;
                if (QString problem = bytesOf(row[i], rows.columns()[i], fields[i], &bytes, &nearForms); !problem.isEmpty())
                    return problem;
                replacedValues += nearForms;
                if (!DBFWriteAttributeDirectly(table.handle, record, i, bytes.data()))
                    return QStringLiteral("Файл %1 не записан").arg(shownPath);
            }
            ++record;
            return {};
        });
        if (!failure.isEmpty())
            return failure;
        if (replaced)
            *replaced = replacedValues;
        // What a table of this many records takes, its end-of-file mark included; a disk that
        // ran full leaves it shorter.
        expectedSize = qint64(table.handle->nHeaderLength) + qint64(record) * table.handle->nRecordLength + 1;
    }
    QString error;
    if (!temp.publish(&error, expectedSize))
        return error;
    // The code page by name, for the programs that read it there rather than in the header.
    const QString cpgPath = QFileInfo(path).absoluteDir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".cpg"));
    if (const QString failure = files::writeWhole(cpgPath, QByteArray::number(dos::CodePage)); !failure.isEmpty()) {
        QFile::remove(path);
        return failure;
    }
    return {};
}

} // namespace base::dbf
