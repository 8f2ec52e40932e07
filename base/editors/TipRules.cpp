#include "base/editors/TipRules.h"

#include "base/data/Caption.h"
#include "base/data/EditDataSet.h"
#include "base/data/TDM.h"
#include "common/Database.h"
#include "common/Prompts.h"
#include "common/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace base {

namespace {

// What a type must carry, in the order they are checked: texts not empty, numbers not 0
// (an empty number reads 0; a negative one is taken as typed). The connection scheme and
// the kind of energy are not asked for: this bench verifies single-phase active meters.
const char *const TextFields[] = {"PTip", "PIdentificator", "PMaker"};
const char *const NumberFields[] = {"PClassT", "PUnom", "PInom", "PReductRate", "PIdentReductRate", "PCenaDel", "PImax"};

bool isFilledNumber(const QVariant &v)
{
    const double x = v.toDouble(); // NULL reads 0
    // A value that is no number would be stored as NULL.
    return std::isfinite(x) && x != 0;
}

/// An ASCII digit, sign or space: no other character has it as its case folding.
bool isCaseless(uint c)
{
    return c > 0 && c < 128 && !QChar::isLetter(char32_t(c));
}

/// Conditions that `column` meets whenever it holds `text` in any letter case, so that the
/// engine passes over the other rows itself: as many characters (SQLite counts them up to
/// the first NUL), and the same characters wherever `text` has caseless ones ("-101").
void addCandidateConditions(const QString &column, const QString &text, QStringList *conditions, QVariantList *values)
{
    const QList<uint> ucs4 = text.toUcs4();
    qsizetype end = ucs4.indexOf(0u);
    if (end < 0)
        end = ucs4.size();
    *conditions << QStringLiteral("length(%1) = ?").arg(column);
    *values << end;
    for (qsizetype i = 0; i < end;) {
        qsizetype run = i;
        while (run < end && isCaseless(ucs4[run]))
            ++run;
        if (run == i) {
            ++i;
            continue;
        }
        *conditions << QStringLiteral("substr(%1, ?, ?) = ?").arg(column);
        *values << i + 1 << run - i
                << QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData() + i), run - i);
        i = run;
    }
}

} // namespace

QString foldedCase(const QString &text)
{
    QList<uint> ucs4 = text.toUcs4();
    for (uint &c : ucs4)
        c = QChar::toCaseFolded(char32_t(c));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()), ucs4.size());
}

TipRules::TipRules(TDM &dm, Prompts &prompts) : m_dm(dm), m_prompts(prompts)
{
    m_dm.ADOTip->beforePost = [this](EditDataSet &tip) { return ADOTipBeforePost(tip); };
}

TipRules::~TipRules()
{
    m_dm.ADOTip->beforePost = nullptr;
}

bool TipRules::refuse(const QString &text)
{
    m_prompts.information(BaseTitle, text);
    return false;
}

bool TipRules::ADOTipBeforePost(EditDataSet &tip)
{
    for (const char *field : TextFields)
        if (tip.currentValue(QLatin1String(field)).toString().isEmpty())
            return refuse(TipFieldsMissing);
    for (const char *field : NumberFields)
        if (!isFilledNumber(tip.currentValue(QLatin1String(field))))
            return refuse(TipFieldsMissing);
    const std::optional<bool> taken =
        pairTaken(tip.currentValue(QStringLiteral("PTip")).toString(),
                  tip.currentValue(QStringLiteral("PIdentificator")).toString(), tip.currentValue(tip.keyField()));
    if (!taken)
        return false; // the database's failure has been shown
    return !*taken || refuse(TipPairTaken);
}

std::optional<bool> TipRules::pairTaken(const QString &tip, const QString &identificator, const QVariant &self)
{
    // SQLite folds the case of ASCII letters only, and the type names are Cyrillic: the
    // engine hands over the types that can be equal in some letter case, and those are
    // compared here with the case folded in every alphabet. The texts are bound: quotes
    // in a type name are characters like any other.
    QStringList conditions;
    QVariantList values;
    addCandidateConditions(QStringLiteral("PTip"), tip, &conditions, &values);
    addCandidateConditions(QStringLiteral("PIdentificator"), identificator, &conditions, &values);
    QSqlQuery q(m_dm.database());
    q.setForwardOnly(true);
    bool ok = q.prepare(QStringLiteral("SELECT PIndex, PTip, PIdentificator FROM TTip WHERE ") +
                        conditions.join(QStringLiteral(" AND ")));
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(dialect::bindable(v));
    ok = ok && q.exec();
    const QString foldedTip = foldedCase(tip), foldedIdentificator = foldedCase(identificator);
    while (ok && q.next())
        if (foldedCase(q.value(1).toString()) == foldedTip && foldedCase(q.value(2).toString()) == foldedIdentificator &&
            (self.isNull() || q.value(0).toLongLong() != self.toLongLong()))
            return true;
    if (ok && !q.lastError().isValid())
        return false;
    m_prompts.error(BaseTitle, Database::engineMessage(q.lastError()));
    return std::nullopt;
}

RowDeletion TipRules::deleteTip(DataSet &tips)
{
    const QVariant key = tips.currentValue(tips.keyField());
    QString failure;
    bool used = false;
    {
        // The look-up and the delete under one write lock: a run the controller saves
        // meanwhile either comes first and keeps the type, or waits until the type is gone
        // (a run of a type no longer there would drop out of the archive's list). What is
        // to be told is told once the lock is given back, so a save never waits on a box.
        WriteTransaction t(m_dm.database());
        std::optional<bool> inArchive; // nothing when the database cannot tell: then kept
        if (t.isActive())
            inArchive = m_dm.isTipUsedInArchive(key, &failure);
        else
            failure = t.error();
        used = inArchive == true;
        if (inArchive == false) {
            if (!tips.deleteCurrent())
                return RowDeletion::Failed; // shown by the data module
            if (!t.commit())
                failure = t.error();
        }
    }
    if (!failure.isEmpty()) {
        m_prompts.error(BaseTitle, failure);
        return RowDeletion::Failed;
    }
    if (used) {
        m_prompts.plain(BaseTitle, TipInArchive);
        return RowDeletion::Kept;
    }
    return RowDeletion::Deleted;
}

} // namespace base
