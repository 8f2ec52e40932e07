// What the lab sends with every result to the state register and no table holds: its
// verification mark cipher, the procedure document, the registration number of this test
// installation as a reference standard, the usual owner of the meters, who verifies, the
// conditions of the room and the usual marks. Kept under one registry key beside the
// protocol data and edited in the database program's form "Данные для ФГИС «Аршин»".
#pragma once

#include <QString>
#include <QStringList>

class RegistryIni;

namespace arshin {

/// The room's conditions as the register takes them: texts with their units ("23 °C").
struct Conditions
{
    QString temperature; ///< "eTemp"
    QString pressure;    ///< "ePress"
    QString humidity;    ///< "eHum" (the register's element is spelled "hymidity")
    QString other;       ///< "eOther", optional

    bool operator==(const Conditions &) const = default;
};

/// The owner text the register wants for a private person (a name is never sent).
inline const QString PrivatePerson = QStringLiteral("Физическое лицо");

struct LabData
{
    static inline const QString Key = QStringLiteral("SoftWare\\TK710 v2.0\\confArshin");

    QString signCipher;            ///< "eCipher": 1 to 3 capital Cyrillic letters
    QString docTitle;              ///< "eDoc": the verification procedure document
    QString etalonNumber;          ///< "eMieta": the installation's number as a reference standard
    QString owner = PrivatePerson; ///< "eOwner": the owner written when the export names none
    QString metrologist;           ///< "eMetrologist", optional
    Conditions conditions;
    bool signPass = true;          ///< "eSignPass": the mark goes into the passport
    bool signMi = false;           ///< "eSignMi": the mark goes onto the meter

    /// Reads the values; a missing value gives its default.
    static LabData load(const RegistryIni &registry);
    /// Writes every value (the key is made when missing). False when the store failed.
    bool store(RegistryIni &registry) const;

    /// What the register would refuse, one sentence a field naming it by the form's caption
    /// ("Шифр знака поверки: от 1 до 3 заглавных русских букв"); empty when every field is
    /// good.
    QStringList problems() const;

    bool operator==(const LabData &) const = default;
};

/// Captions of the fields, as the form shows them and the messages name them.
namespace caption {
inline const QString SignCipher = QStringLiteral("Шифр знака поверки");
inline const QString DocTitle = QStringLiteral("Документ на методику поверки");
inline const QString EtalonNumber = QStringLiteral("Регистрационный номер эталона");
inline const QString Owner = QStringLiteral("Владелец средства измерений");
inline const QString Metrologist = QStringLiteral("Поверитель");
inline const QString Temperature = QStringLiteral("Температура");
inline const QString Pressure = QStringLiteral("Атмосферное давление");
inline const QString Humidity = QStringLiteral("Относительная влажность");
inline const QString Other = QStringLiteral("Другие условия");
inline const QString RegisterNumber = QStringLiteral("Номер в госреестре");
inline const QString Interval = QStringLiteral("Межповерочный интервал, лет");
inline const QString Modification = QStringLiteral("Модификация");
} // namespace caption

} // namespace arshin
