/*
 * Loads, stores and validates the lab's register data under the single registry key LabData::Key.
 * load reads each value with the member's default as fallback, and store writes all of them in one
 * writeStrings call. problems collects one sentence for each field the register would refuse,
 * named by its form caption.
 */
#include "arshin/LabData.h"

#include "arshin/Fields.h"
#include "common/RegistryIni.h"

namespace arshin {

namespace {
// Shorthand for the key passed to every registry read and write below.
const QString &K() { return LabData::Key; }
}

LabData LabData::load(const RegistryIni &r)
{
    // A fresh LabData supplies each fallback, so missing values give the private-person owner,
    // signPass true and signMi false.
    LabData d;
    d.signCipher = r.readString(K(), QStringLiteral("eCipher"), d.signCipher);
    d.docTitle = r.readString(K(), QStringLiteral("eDoc"), d.docTitle);
    d.etalonNumber = r.readString(K(), QStringLiteral("eMieta"), d.etalonNumber);
    d.owner = r.readString(K(), QStringLiteral("eOwner"), d.owner);
    d.metrologist = r.readString(K(), QStringLiteral("eMetrologist"), d.metrologist);
    d.conditions.temperature = r.readString(K(), QStringLiteral("eTemp"), d.conditions.temperature);
    d.conditions.pressure = r.readString(K(), QStringLiteral("ePress"), d.conditions.pressure);
    d.conditions.humidity = r.readString(K(), QStringLiteral("eHum"), d.conditions.humidity);
    d.conditions.other = r.readString(K(), QStringLiteral("eOther"), d.conditions.other);
    d.signPass = r.readBool(K(), QStringLiteral("eSignPass"), d.signPass);
    d.signMi = r.readBool(K(), QStringLiteral("eSignMi"), d.signMi);
    return d;
}

bool LabData::store(RegistryIni &r) const
{
    // Bools are stored as text through RegistryIni::boolText, in the same call as the strings, and
    // the return value is writeStrings' result.
    return r.writeStrings(K(), {{QStringLiteral("eCipher"), signCipher},
                                {QStringLiteral("eDoc"), docTitle},
                                {QStringLiteral("eMieta"), etalonNumber},
                                {QStringLiteral("eOwner"), owner},
                                {QStringLiteral("eMetrologist"), metrologist},
                                {QStringLiteral("eTemp"), conditions.temperature},
                                {QStringLiteral("ePress"), conditions.pressure},
                                {QStringLiteral("eHum"), conditions.humidity},
                                {QStringLiteral("eOther"), conditions.other},
                                {QStringLiteral("eSignPass"), RegistryIni::boolText(signPass)},
                                {QStringLiteral("eSignMi"), RegistryIni::boolText(signMi)}});
}

QStringList LabData::problems() const
{
    QStringList found;
    // The cipher is checked for its letters as well as its length: one to three capital Cyrillic
    // letters.
    if (!fields::isSignCipher(signCipher))
        found << QStringLiteral("%1: от 1 до 3 заглавных русских букв").arg(caption::SignCipher);
    const auto check = [&found](const QString &caption, const QString &text, int max, bool required) {
        if (const QString problem = fields::lengthProblem(caption, text, max, required); !problem.isEmpty())
            found << problem;
    };
    // Limits in characters are 128 for the document, the metrologist and each condition, 32 for
    // the standard's number, 512 for the owner and 1024 for other conditions. Only the metrologist
    // and other conditions may be empty, and problems come in this order after the cipher.
    check(caption::DocTitle, docTitle, 128, true);
    check(caption::EtalonNumber, etalonNumber, 32, true);
    check(caption::Owner, owner, 512, true);
    check(caption::Metrologist, metrologist, 128, false);
    check(caption::Temperature, conditions.temperature, 128, true);
    check(caption::Pressure, conditions.pressure, 128, true);
    check(caption::Humidity, conditions.humidity, 128, true);
    check(caption::Other, conditions.other, 1024, false);
    return found;
}

} // namespace arshin
