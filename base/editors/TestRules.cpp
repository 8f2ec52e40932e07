#include "base/editors/TestRules.h"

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

const QString NameMissing = QStringLiteral("Необходимо ввести имя теста!");
const QString NumberZero = QStringLiteral("Номер точки не может быть равным 0!");
const QString NumberMissing = QStringLiteral("Введите номер точки !");
const QString NumberRepeated = QStringLiteral("Повтор номера точки");
const QString TestInArchive = QStringLiteral("Данные теста используются в архиве.Тест не может быть удален.");

constexpr int MaxPercentU = 120;
constexpr double MaxPercentI = 1500;

// The orders in which the special tests are checked, so that the first fault the user sees
// is always the same one.
constexpr SpecialTest NumberOrder[] = {Sensitivity, Register1, Register2, Creep};
constexpr std::pair<SpecialTest, SpecialTest> PairOrder[] = {
    {Sensitivity, Creep}, {Sensitivity, Register1}, {Creep, Register1},
    {Sensitivity, Register2}, {Creep, Register2}, {Register1, Register2},
};

bool isRun(const EditDataSet &test, const SpecialTest &special)
{
    return test.currentValue(QLatin1String(special.ticked)).toBool();
}

/// A number field as a number: NULL is 0.
qlonglong number(const QVariant &v)
{
    return v.toLongLong();
}

qlonglong specialNumber(const EditDataSet &test, const SpecialTest &special)
{
    return number(test.currentValue(QLatin1String(special.number)));
}

} // namespace

TestRules::TestRules(TDM &dm, Prompts &prompts) : m_dm(dm), m_prompts(prompts)
{
    m_dm.ADOTest->beforePost = [this](EditDataSet &test) { return ADOTestBeforePost(test); };
    m_dm.ADOTestPoint->beforePost = [this](EditDataSet &point) {
        return !m_pointRules || ADOTestPointBeforePost(point);
    };
    m_dm.ADOTestPoint->afterDelete = [this](EditDataSet &points) { ADOTestPointAfterDelete(points); };
}

TestRules::~TestRules()
{
    m_dm.ADOTest->beforePost = nullptr;
    m_dm.ADOTestPoint->beforePost = nullptr;
    m_dm.ADOTestPoint->afterDelete = nullptr;
}

bool TestRules::refuse(const QString &text)
{
    m_prompts.plain(BaseTitle, text);
    return false;
}

void TestRules::showError(const QString &message)
{
    m_prompts.error(BaseTitle, message);
}

bool TestRules::anyRow(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_dm.database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(dialect::bindable(v));
    ok = ok && q.exec();
    if (!ok) {
        showError(Database::engineMessage(q.lastError()));
        return true;
    }
    return q.next();
}

bool TestRules::ADOTestBeforePost(EditDataSet &test)
{
    if (test.currentValue(QStringLiteral("PNameTable")).toString().isEmpty())
        return refuse(NameMissing);
    for (const SpecialTest &s : NumberOrder)
        if (isRun(test, s) && specialNumber(test, s) == 0)
            return refuse(NumberZero);
    for (const auto &[a, b] : PairOrder)
        if (isRun(test, a) && isRun(test, b) && specialNumber(test, a) == specialNumber(test, b))
            return refuse(NumberRepeated);
    // A new test has no points yet.
    const QVariant key = test.currentValue(QStringLiteral("PIndex"));
    if (!key.isNull())
        for (const SpecialTest &s : NumberOrder)
            if (isRun(test, s) &&
                anyRow(QStringLiteral("SELECT 1 FROM TTestPoint WHERE PNumPoint1 = ? AND PSecIndex = ? LIMIT 1"),
                       {specialNumber(test, s), key}))
                return refuse(NumberRepeated);
    return true;
}

bool TestRules::ADOTestPointBeforePost(EditDataSet &point)
{
    // The source cannot give more; the cut is silent.
    if (const QVariant u = point.currentValue(QStringLiteral("PPersentU")); !u.isNull() && u.toDouble() > MaxPercentU)
        point.setValue(QStringLiteral("PPersentU"), MaxPercentU);
    if (const QVariant i = point.currentValue(QStringLiteral("PPersentI")); !i.isNull() && i.toDouble() > MaxPercentI)
        point.setValue(QStringLiteral("PPersentI"), MaxPercentI);

    const QVariant numberField = point.currentValue(QStringLiteral("PNumPoint1"));
    if (numberField.isNull())
        return refuse(NumberMissing);
    const qlonglong n = number(numberField);
    if (n == 0)
        return refuse(NumberZero);
    // The point itself may keep its number; a new point has no key yet.
    const QVariant key = point.currentValue(QStringLiteral("PIndex"));
    if (anyRow(QStringLiteral("SELECT 1 FROM TTestPoint WHERE PSecIndex = ? AND PIndex <> ? AND PNumPoint1 = ? LIMIT 1"),
               {point.currentValue(QStringLiteral("PSecIndex")), key.isNull() ? QVariant(0) : key, n}))
        return refuse(NumberRepeated);
    const EditDataSet &test = *m_dm.ADOTest;
    for (const SpecialTest &s : NumberOrder)
        if (isRun(test, s) && specialNumber(test, s) == n)
            return refuse(NumberRepeated);

    // A power factor of 0 is none typed: unity. Unity has no load character, any other
    // one must have one (inductive unless capacitive was chosen).
    double km = point.currentValue(QStringLiteral("PKM")).toDouble();
    if (km == 0) {
        km = 1;
        point.setValue(QStringLiteral("PKM"), km);
    }
    if (std::abs(km) == 1)
        point.setValue(QStringLiteral("PLC"), 0);
    else if (point.currentValue(QStringLiteral("PLC")).toInt() == 0)
        point.setValue(QStringLiteral("PLC"), 1);

    if (number(point.currentValue(QStringLiteral("PNumPoint"))) == 0) {
        QSqlQuery q(m_dm.database());
        if (!q.exec(QStringLiteral("SELECT MAX(PNumPoint) FROM TTestPoint")) || !q.next()) {
            showError(Database::engineMessage(q.lastError()));
            return false;
        }
        point.setValue(QStringLiteral("PNumPoint"), number(q.value(0)) + 1);
    }
    return true;
}

void TestRules::ADOTestPointAfterDelete(EditDataSet &points)
{
    const int current = points.currentRow();
    m_pointRules = false;
    bool done = false;
    {
        // All of the test's numbers or none of them.
        WriteTransaction t(m_dm.database());
        done = t.isActive();
        if (!done)
            showError(t.error());
        for (int row = 0; done && row < points.rowCount(); ++row)
            if (number(points.value(row, QStringLiteral("PNumPoint"))) != row + 1)
                done = points.setValue(row, QStringLiteral("PNumPoint"), row + 1) && points.post();
        if (done && !t.commit()) {
            showError(t.error());
            done = false;
        }
    }
    if (!done) {
        // The rows show what the database kept.
        points.cancel();
        points.refresh();
    }
    m_pointRules = true;
    points.setCurrentRow(std::min(current, points.rowCount() - 1));
}

RowDeletion TestRules::deleteTest(DataSet &)
{
    EditDataSet &tests = *m_dm.ADOTest;
    const QVariant key = tests.currentValue(QStringLiteral("PIndex"));
    QString failure;
    bool used = false;
    {
        // The look-up and the delete under one write lock: a run saved meanwhile either
        // comes first and keeps the test, or waits until the test is gone. What is to be
        // told is told once the lock is given back, as the controller may be saving a run.
        WriteTransaction t(m_dm.database());
        std::optional<bool> inArchive; // nothing when the database cannot tell: then kept
        if (t.isActive())
            inArchive = m_dm.isTestUsedInArchive(key, &failure);
        else
            failure = t.error();
        used = inArchive == true;
        if (inArchive == false) {
            // A point being typed goes with the others.
            m_dm.ADOTestPoint->cancel();
            QSqlQuery q(m_dm.database());
            q.prepare(QStringLiteral("DELETE FROM TTestPoint WHERE PSecIndex = ?"));
            q.addBindValue(key);
            if (!q.exec())
                failure = Database::engineMessage(q.lastError());
            else if (!tests.deleteCurrent())
                return RowDeletion::Failed; // shown by the data module
            else if (!t.commit())
                failure = t.error();
        }
    }
    if (!failure.isEmpty()) {
        showError(failure);
        return RowDeletion::Failed;
    }
    if (used) {
        m_prompts.plain(BaseTitle, TestInArchive);
        return RowDeletion::Kept;
    }
    return RowDeletion::Deleted;
}

RowDeletion TestRules::deletePoint(DataSet &points)
{
    return points.deleteCurrent() ? RowDeletion::Deleted : RowDeletion::Failed;
}

} // namespace base
