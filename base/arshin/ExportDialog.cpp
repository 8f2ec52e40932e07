/*
 * Exports verification runs to the FGIS "Аршин" register, either the runs chosen in the archive
 * grid or every run in a date range. The constructor only builds the form; showModal fills it from
 * the chosen run keys, the lab data stored in the registry and the last folder, then runs it
 * modally. BOkClick turns the form into ExportOptions through options(), lists every problem
 * optionProblems finds, stores the folder, and calls exportResults on the data module's database
 * under a wait cursor. m_runs and m_lab are set by showModal and read by options(). scopeChanged
 * and ownerChanged keep the date range and the owner field in step with their radio and checkbox.
 */
#include "base/arshin/ExportDialog.h"

#include "base/arshin/FormControls.h"
#include "base/data/DataSet.h"
#include "base/data/TDM.h"
#include "base/grid/ChildHost.h"
#include "base/grid/DBGrid.h"
#include "common/Prompts.h"
#include "common/RegistryIni.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace base {

using namespace arshinForms;
namespace caption = arshin::caption;

namespace {

// The title of the dialog and of every message it shows.
const QString Title = QStringLiteral("Выгрузка в ФГИС «Аршин»");

/// The wait cursor while the export reads the archive and writes its files.
struct WaitCursor
{
    // Restoring the cursor in the destructor puts it back even when the export leaves its block by
    // an exception.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QDateEdit *dateEdit(QWidget *parent, const QString &name, const QString &caption)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    // A fixed format with a four-digit year, independent of the locale.
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

/// The fields that only the lab's form sets: a refusal naming one of them says where to go.
bool namesLabFormField(const QString &problem)
{
    // A problem counts as a lab-form problem when its text starts with the caption of one of these
    // four fields.
    for (const QString &field : {caption::SignCipher, caption::DocTitle, caption::EtalonNumber, caption::Metrologist})
        if (problem.startsWith(field))
            return true;
    return false;
}

} // namespace

ArshinExportDialog::ArshinExportDialog(ChildHost &host, RegistryIni &registry, TDM &dm, QWidget *parent)
    : QDialog(parent), m_host(host), m_registry(registry), m_dm(dm)
{
    setObjectName(QStringLiteral("SFArshinExport"));
    setWindowTitle(Title);
    setAccessibleName(windowTitle());
    // It holds the main window, not the help window beside it (F1).
    setWindowModality(Qt::WindowModal);

    // Which runs.
    auto *scope = new QGroupBox(QStringLiteral("Прогоны"), this);
    scope->setObjectName(QStringLiteral("GBScope"));
    RBSelected = new QRadioButton(QStringLiteral("Выбранные прогоны"), scope);
    RBSelected->setObjectName(QStringLiteral("RBSelected"));
    RBSelected->setAccessibleName(RBSelected->text());
    LSelected = new QLabel(scope);
    LSelected->setObjectName(QStringLiteral("LSelected"));
    RBPeriod = new QRadioButton(QStringLiteral("Все прогоны за период"), scope);
    RBPeriod->setObjectName(QStringLiteral("RBPeriod"));
    RBPeriod->setAccessibleName(RBPeriod->text());
    // Putting both radios in one button group makes them exclusive.
    auto *scopes = new QButtonGroup(this);
    scopes->addButton(RBSelected);
    scopes->addButton(RBPeriod);
    DEFrom = dateEdit(scope, QStringLiteral("DEFrom"), QStringLiteral("с"));
    DETo = dateEdit(scope, QStringLiteral("DETo"), QStringLiteral("по"));
    const QDate today = QDate::currentDate();
    // The default period runs from the first day of the current month to today.
    DEFrom->setDate(QDate(today.year(), today.month(), 1));
    DETo->setDate(today);
    auto *fromLabel = new QLabel(QStringLiteral("с"), scope);
    fromLabel->setBuddy(DEFrom);
    auto *toLabel = new QLabel(QStringLiteral("по"), scope);
    toLabel->setBuddy(DETo);
    auto *scopeGrid = new QGridLayout(scope);
    scopeGrid->addWidget(RBSelected, 0, 0);
    // The run count spans columns 1 to 4, the width of the period row's labels and dates.
    scopeGrid->addWidget(LSelected, 0, 1, 1, 4);
    scopeGrid->addWidget(RBPeriod, 1, 0);
    scopeGrid->addWidget(fromLabel, 1, 1);
    scopeGrid->addWidget(DEFrom, 1, 2);
    scopeGrid->addWidget(toLabel, 1, 3);
    scopeGrid->addWidget(DETo, 1, 4);
    // The stretch in the spare column keeps the scope controls packed to the left.
    scopeGrid->setColumnStretch(5, 1);
    // Only RBSelected is connected: with two exclusive radios, any change of either one toggles it
    // too.
    connect(RBSelected, &QRadioButton::toggled, this, &ArshinExportDialog::scopeChanged);

    // What the register is told about the verification.
    auto *what = new QGroupBox(QStringLiteral("Сведения о поверке"), this);
    what->setObjectName(QStringLiteral("GBVerification"));
    auto *whatForm = new QFormLayout(what);
    CBType = new QComboBox(what);
    CBType->setObjectName(QStringLiteral("CBType"));
    CBType->setAccessibleName(QStringLiteral("Вид поверки"));
    // The item data holds the verification type as an int; options() converts it back to the enum.
    CBType->addItem(QStringLiteral("Первичная"), int(arshin::VerificationType::Primary));
    CBType->addItem(QStringLiteral("Периодическая"), int(arshin::VerificationType::Periodic));
    auto *typeLabel = new QLabel(CBType->accessibleName(), what);
    typeLabel->setBuddy(CBType);
    whatForm->addRow(typeLabel, CBType);
    EOwner = labelledEdit(what, whatForm, QStringLiteral("EOwner"), caption::Owner);
    CBPrivate = checkBox(what, QStringLiteral("CBPrivate"), arshin::PrivatePerson);
    whatForm->addRow(QString(), CBPrivate);
    connect(CBPrivate, &QCheckBox::toggled, this, &ArshinExportDialog::ownerChanged);
    ETemp = labelledEdit(what, whatForm, QStringLiteral("ETemp"), caption::Temperature, QStringLiteral("23 °C"));
    EPress = labelledEdit(what, whatForm, QStringLiteral("EPress"), caption::Pressure, QStringLiteral("101,3 кПа"));
    EHum = labelledEdit(what, whatForm, QStringLiteral("EHum"), caption::Humidity, QStringLiteral("60 %"));
    EOther = labelledEdit(what, whatForm, QStringLiteral("EOther"), caption::Other, QStringLiteral("необязательно"));
    CBSignPass = checkBox(what, QStringLiteral("CBSignPass"), QStringLiteral("Знак поверки в паспорте"));
    CBSignMi = checkBox(what, QStringLiteral("CBSignMi"), QStringLiteral("Знак поверки на средстве измерений"));
    whatForm->addRow(QString(), CBSignPass);
    whatForm->addRow(QString(), CBSignMi);
    EInfo = labelledEdit(what, whatForm, QStringLiteral("EInfo"), QStringLiteral("Дополнительные сведения"),
                         QStringLiteral("необязательно"));

    // Where the files go.
    auto *files = new QGroupBox(QStringLiteral("Файлы"), this);
    files->setObjectName(QStringLiteral("GBFiles"));
    auto *filesForm = new QFormLayout(files);
    CBOnlyNew = checkBox(files, QStringLiteral("CBOnlyNew"), QStringLiteral("Только не выгруженные ранее"));
    CBOnlyNew->setChecked(true); // a meter sent twice is a duplicate in the register
    filesForm->addRow(QString(), CBOnlyNew);
    EFolder = new QLineEdit(files);
    EFolder->setObjectName(QStringLiteral("EFolder"));
    EFolder->setAccessibleName(QStringLiteral("Папка"));
    BBrowse = button(files, QStringLiteral("BBrowse"), QStringLiteral("Обзор…"));
    connect(BBrowse, &QPushButton::clicked, this, &ArshinExportDialog::BBrowseClick);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(EFolder, 1);
    folderRow->addWidget(BBrowse);
    auto *folderLabel = new QLabel(EFolder->accessibleName(), files);
    folderLabel->setBuddy(EFolder);
    filesForm->addRow(folderLabel, folderRow);

    QHBoxLayout *buttons = okCancelRow(this, &BOk, &BCancel);
    connect(BOk, &QPushButton::clicked, this, &ArshinExportDialog::BOkClick);
    addHelpKey(this, [this] { m_host.showHelpContext(HelpContext); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scope);
    layout->addWidget(what);
    layout->addWidget(files);
    layout->addLayout(buttons);
    // A fixed starting width of 560, with the height the layout asks for.
    resize(560, sizeHint().height());
}

void ArshinExportDialog::showModal(const QList<qint64> &runs)
{
    m_runs = runs;
    // With no runs chosen in the grid, the "selected" choice is disabled and the period is checked
    // instead.
    RBSelected->setEnabled(!runs.isEmpty());
    LSelected->setText(runs.isEmpty() ? QStringLiteral("в архиве не выбрано ни одного прогона")
                                      : QStringLiteral("выбрано прогонов: %1").arg(runs.size()));
    (runs.isEmpty() ? RBPeriod : RBSelected)->setChecked(true);
    // Called directly because setChecked emits toggled only when the state changes, e.g. when the
    // same radio was checked on the previous show.
    scopeChanged();

    // The lab's data as they are stored now: changes in its form since the last export count.
    m_lab = arshin::LabData::load(m_registry);
    // An empty owner, or one equal to the private-person text, counts as private. m_typedOwner is
    // reset, so text typed during an earlier show does not come back.
    const bool privatePerson = m_lab.owner.trimmed().isEmpty() || m_lab.owner == arshin::PrivatePerson;
    m_typedOwner = privatePerson ? QString() : m_lab.owner;
    EOwner->setText(m_typedOwner);
    CBPrivate->setChecked(privatePerson);
    // Called directly for the same reason as scopeChanged: if the checkbox already had this state,
    // toggled did not fire.
    ownerChanged();
    ETemp->setText(m_lab.conditions.temperature);
    EPress->setText(m_lab.conditions.pressure);
    EHum->setText(m_lab.conditions.humidity);
    EOther->setText(m_lab.conditions.other);
    CBSignPass->setChecked(m_lab.signPass);
    CBSignMi->setChecked(m_lab.signMi);
    // The folder is stored under the lab data's key and shown with native separators; options()
    // converts it back to forward slashes.
    EFolder->setText(QDir::toNativeSeparators(m_registry.readString(arshin::LabData::Key, FolderValue, QString())));
    BOk->setFocus();
    m_host.prompts().execDialog(*this);
}

QList<qint64> ArshinExportDialog::chosenRuns(DBGrid &grid)
{
    // Each chosen grid row gives its PIndex key; rows whose PIndex is null are skipped.
    const QList<int> rows = grid.chosenRows();
    QList<qint64> runs;
    for (int row : std::as_const(rows))
        if (const QVariant key = grid.dataSet()->value(row, QStringLiteral("PIndex")); !key.isNull())
            runs << key.toLongLong();
    return runs;
}

arshin::ExportOptions ArshinExportDialog::options(const QDateTime &now) const
{
    arshin::ExportOptions o;
    // Either the run list or the period is set, never both; the other stays at its default.
    if (RBSelected->isChecked())
        o.runs = m_runs;
    else {
        o.from = DEFrom->date();
        o.to = DETo->date();
    }
    o.type = arshin::VerificationType(CBType->currentData().toInt());
    o.lab = m_lab;
    // A ticked private-person box sends the fixed text, whatever the owner field holds.
    o.lab.owner = CBPrivate->isChecked() ? arshin::PrivatePerson : EOwner->text().trimmed();
    o.lab.conditions = {ETemp->text().trimmed(), EPress->text().trimmed(), EHum->text().trimmed(),
                        EOther->text().trimmed()};
    o.lab.signPass = CBSignPass->isChecked();
    o.lab.signMi = CBSignMi->isChecked();
    o.additionalInfo = EInfo->text().trimmed();
    o.onlyNotExported = CBOnlyNew->isChecked();
    o.folder = QDir::fromNativeSeparators(EFolder->text().trimmed());
    // The time comes from the caller; BOkClick passes the current time.
    o.now = now;
    return o;
}

void ArshinExportDialog::BOkClick()
{
    Prompts &prompts = m_host.prompts();
    const arshin::ExportOptions o = options(QDateTime::currentDateTime());
    // Every problem is listed, one per line, and the hint about the settings window is added once
    // if any of them names a lab-form field.
    if (const QStringList problems = arshin::optionProblems(o); !problems.isEmpty()) {
        QString text = QStringLiteral("Выгрузка не выполнена:\n") + problems.join(QLatin1Char('\n'));
        if (std::any_of(problems.begin(), problems.end(), namesLabFormField))
            text += QStringLiteral("\n\nШифр знака поверки, документ на методику поверки, номер эталона и поверитель "
                                   "задаются в окне «Данные для ФГИС «Аршин»» меню «Настройки».");
        prompts.error(Title, text);
        return;
    }
    // The folder is remembered for the next export even when this one fails: the operator
    // chose it.
    m_registry.writeString(arshin::LabData::Key, FolderValue, o.folder);
    arshin::ExportSummary summary;
    {
        // The wait cursor covers only the database work and is restored before any message box
        // appears.
        WaitCursor wait;
        QSqlDatabase db = m_dm.database();
        summary = arshin::exportResults(db, o);
    }
    // On failure the dialog stays open with every choice kept; on success the summary is shown and
    // the dialog closes.
    if (!summary.error.isEmpty()) {
        prompts.error(Title, summary.error);
        return;
    }
    prompts.information(Title, summary.text());
    accept();
}

void ArshinExportDialog::BBrowseClick()
{
    QFileDialog dialog(this, QStringLiteral("Папка для файлов выгрузки"));
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    // The dialog's own window on every platform, so that its result reads the same anywhere.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Browsing starts in the folder already typed, if any.
    if (const QString folder = EFolder->text().trimmed(); !folder.isEmpty())
        dialog.setDirectory(QDir::fromNativeSeparators(folder));
    // A cancelled folder dialog leaves the field unchanged.
    if (!m_host.prompts().execDialog(dialog))
        return;
    // Only the first selected path is used; an empty result leaves the field as it was.
    if (const QString chosen = dialog.selectedFiles().value(0); !chosen.isEmpty())
        EFolder->setText(QDir::toNativeSeparators(chosen));
}

void ArshinExportDialog::scopeChanged()
{
    // The dates can be edited only while the period scope is chosen.
    const bool period = RBPeriod->isChecked();
    DEFrom->setEnabled(period);
    DETo->setEnabled(period);
}

void ArshinExportDialog::ownerChanged()
{
    // The register takes "Физическое лицо" for a private owner and never a name: the field
    // shows it and is locked; unticked, what was typed before comes back.
    if (CBPrivate->isChecked()) {
        // The text is saved only while the field is editable, when it holds what the user typed;
        // saving it while locked would store the private-person text as the typed owner.
        if (EOwner->isEnabled())
            m_typedOwner = EOwner->text();
        EOwner->setText(arshin::PrivatePerson);
        EOwner->setEnabled(false);
    } else {
        // The typed owner comes back only when leaving the locked state, so a call with the box
        // already unticked keeps what the field holds.
        if (!EOwner->isEnabled())
            EOwner->setText(m_typedOwner);
        EOwner->setEnabled(true);
    }
}

} // namespace base
